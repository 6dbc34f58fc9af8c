/*
 * Wraps one Tcl interpreter with its Tk window, so the program can run commands, share variables
 * and receive callbacks. Commands go out as lists of finished words and come back as a status and
 * a text. In the other direction, Tcl calls C functions that run stored std::function objects and
 * turn exceptions into Tcl errors or a line on stderr. Other threads do not touch the interpreter:
 * a Poster puts their calls in the event queue of the window's thread, which runs them when it
 * serves events. Closing shuts the poster before the queue is emptied and the interpreter deleted.
 */
#include "gui/tk/tk_session.hpp"

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include <fmt/format.h>
#include <tcl.h>
#include <tk.h>

#include "gui/tk/tk_library.hpp"

namespace ostrimo::gui::tk {
namespace {

// A Tcl value holding one word, released when it goes out of scope.
class WordObj {
 public:
  explicit WordObj(const std::string& text)
      : obj_(Tcl_NewStringObj(text.data(), static_cast<int>(text.size()))) {
    Tcl_IncrRefCount(obj_);
  }
  ~WordObj() { Tcl_DecrRefCount(obj_); }
  // A copy would release the same reference twice.
  WordObj(const WordObj&) = delete;
  WordObj& operator=(const WordObj&) = delete;
  Tcl_Obj* get() const { return obj_; }

 private:
  Tcl_Obj* obj_;
};

// Copies by length, so the text stays valid after Tcl changes or frees the value.
std::string text_of(Tcl_Obj* obj) {
  int length = 0;
  const char* bytes = Tcl_GetStringFromObj(obj, &length);
  return std::string(bytes, static_cast<std::size_t>(length));
}

void report_escaped(const char* where, const char* what) {
  std::fprintf(stderr, "ostrimo: error in %s: %s\n", where, what);
}

struct Command {
  std::function<void(const Words&)> action;
};

// The bridge from Tcl to a Command. The first word is the command's own name and is skipped, so
// "cmd a b" arrives with objc 3 and gives two arguments. No exception may leave this function,
// since the caller is Tcl's C code; its message becomes the Tcl error instead.
int run_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  auto* command = static_cast<Command*>(data);
  Words args;
  args.reserve(static_cast<std::size_t>(objc > 0 ? objc - 1 : 0));
  for (int i = 1; i < objc; ++i) args.push_back(text_of(objv[i]));
  try {
    command->action(args);
    return TCL_OK;
  } catch (const std::exception& error) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(error.what(), -1));
  } catch (...) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("unknown error", -1));
  }
  return TCL_ERROR;
}

// Tcl calls this when the command is deleted, replaced by one of the same name, or goes away with
// its interpreter.
void delete_command(ClientData data) { delete static_cast<Command*>(data); }

// A call posted from another thread, travelling through Tcl's event queue.
struct PostedEvent {
  Tcl_Event header;  // first, as Tcl requires
  // A plain pointer, because Tcl allocates and frees events as raw memory and runs no constructors
  // or destructors.
  std::function<void()>* call;
};

int run_posted(Tcl_Event* event, int) {
  // Takes ownership at once, so the call is freed even when it throws. Tcl then frees only the
  // event around it.
  std::unique_ptr<std::function<void()>> call(reinterpret_cast<PostedEvent*>(event)->call);
  try {
    (*call)();
  } catch (const std::exception& error) {
    report_escaped("a posted call", error.what());
  } catch (...) {
    report_escaped("a posted call", "unknown error");
  }
  return 1;  // handled: Tcl frees the event
}

// Matches no event: deleting with it only takes the event queue's lock.
int match_none(Tcl_Event*, ClientData) { return 0; }

// Removes (and frees) the posted calls still queued when a session closes.
int drop_posted(Tcl_Event* event, ClientData) {
  // Returning 0 leaves events of other kinds, such as Tk's own, in the queue.
  if (event->proc != run_posted) return 0;
  delete reinterpret_cast<PostedEvent*>(event)->call;
  return 1;
}

}  // namespace

// Shared by the session and its posters, so a poster that outlives the session still finds a valid
// mutex and sees open as false.
struct Poster::Target {
  std::mutex mutex;
  Tcl_ThreadId thread{};
  bool open = true;
};

void Poster::post(std::function<void()> call) const {
  if (!target_) return;
  // Held until the event is queued. The session's destructor takes the same lock to clear open, so
  // a call is either queued before that, and can still be dropped, or refused here.
  std::lock_guard lock(target_->mutex);
  if (!target_->open) return;
  // Tcl releases the event with its own allocator, so the memory must come from Tcl_Alloc rather
  // than new.
  auto* event = static_cast<PostedEvent*>(static_cast<void*>(Tcl_Alloc(sizeof(PostedEvent))));
  event->header.proc = run_posted;
  event->header.nextPtr = nullptr;
  event->call = new std::function<void()>(std::move(call));
  Tcl_ThreadQueueEvent(target_->thread, &event->header, TCL_QUEUE_TAIL);
  // Wakes the window's thread if it is asleep waiting for events; queueing alone does not.
  Tcl_ThreadAlert(target_->thread);
}

struct TkSession::Trace {
  std::function<void()> handler;
  std::string error;  // kept alive while Tcl reads it
};

namespace {
// Returning null accepts the write. A returned text makes Tcl report the write as failed, and it
// must outlive this call, hence the field in Trace instead of a local string.
char* run_trace(ClientData data, Tcl_Interp*, const char*, const char*, int) {
  auto* trace = static_cast<TkSession::Trace*>(data);
  try {
    trace->handler();
    return nullptr;
  } catch (const std::exception& error) {
    trace->error = error.what();
  } catch (...) {
    trace->error = "unknown error";
  }
  return trace->error.data();
}
}  // namespace

std::variant<std::unique_ptr<TkSession>, std::string> TkSession::open(const std::string& program_path) {
  auto created = create_tk_interpreter(program_path);
  if (auto* error = std::get_if<std::string>(&created)) return *error;
  return std::unique_ptr<TkSession>(new TkSession(std::get<Tcl_Interp*>(created)));
}

TkSession::TkSession(Tcl_Interp* interp) : interp_(interp) {
  // Tcl creates a thread's event-queue lock on its first use, checking for it without a
  // lock. Used first here, on this thread, it exists before any other thread can post,
  // so a poster never creates it while this thread reads it.
  Tcl_DeleteEvents(match_none, nullptr);
  poster_.target_ = std::make_shared<Poster::Target>();
  poster_.target_->thread = Tcl_GetCurrentThread();
}

// The order matters. With open cleared no new call can arrive, so the queue stays free of posted
// calls once it has been emptied. The window goes next, through call because must could throw out
// of a destructor. Deleting the interpreter frees the registered commands, while traces_ is still
// alive because members are destroyed after this body.
TkSession::~TkSession() {
  {
    std::lock_guard lock(poster_.target_->mutex);
    poster_.target_->open = false;
  }
  Tcl_DeleteEvents(drop_posted, nullptr);
  if (main_window_exists()) call({"destroy", "."});
  Tcl_DeleteInterp(interp_);
}

// Runs one command without parsing a script: a word such as "a [b] $c" arrives as that exact text,
// with no substitution. The objects vector keeps a reference to each word until the command has
// finished.
TclResult TkSession::call(const Words& words) {
  std::vector<std::unique_ptr<WordObj>> objects;
  std::vector<Tcl_Obj*> objv;
  objects.reserve(words.size());
  objv.reserve(words.size());
  for (const auto& word : words) {
    objects.push_back(std::make_unique<WordObj>(word));
    objv.push_back(objects.back()->get());
  }
  const int status = Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
  // The result is copied right away, since the next command on this interpreter replaces it.
  return TclResult{status == TCL_OK, text_of(Tcl_GetObjResult(interp_))};
}

// For commands that fail only through a mistake in the program. The exception names just the first
// word; when thrown inside a callback it goes back to Tcl as an error.
std::string TkSession::must(const Words& words) {
  TclResult result = call(words);
  if (!result.ok) {
    throw std::logic_error(fmt::format("Tcl command {} failed: {}", words.empty() ? "" : words[0], result.text));
  }
  return result.text;
}

// Write traces on the variable run before this returns, and an error from one of them is thrown
// here as a runtime_error.
void TkSession::set_var(const std::string& name, const std::string& value) {
  WordObj text(value);
  if (!Tcl_SetVar2Ex(interp_, name.c_str(), nullptr, text.get(), TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG)) {
    throw std::runtime_error(text_of(Tcl_GetObjResult(interp_)));
  }
}

// A variable that does not exist reads as an empty text, the same as one set to "".
std::string TkSession::read_var(const std::string& name) {
  Tcl_Obj* value = Tcl_GetVar2Ex(interp_, name.c_str(), nullptr, TCL_GLOBAL_ONLY);
  return value ? text_of(value) : std::string();
}

void TkSession::trace_writes(const std::string& variable, std::function<void()> handler) {
  // Tcl keeps the address of the Trace. Holding it through a unique_ptr keeps that address fixed
  // when the vector grows.
  traces_.push_back(std::make_unique<Trace>(Trace{std::move(handler), {}}));
  Tcl_TraceVar2(interp_, variable.c_str(), nullptr, TCL_TRACE_WRITES | TCL_GLOBAL_ONLY, run_trace,
                traces_.back().get());
}

void TkSession::define_command(const std::string& name, std::function<void(const Words&)> action) {
  // Tcl owns the Command from here on and frees it through delete_command. Defining a name again
  // therefore replaces the earlier action and releases it.
  Tcl_CreateObjCommand(interp_, name.c_str(), run_command, new Command{std::move(action)}, delete_command);
}

void TkSession::define_command(const std::string& name, std::function<void()> action) {
  define_command(name, [action = std::move(action)](const Words&) { action(); });
}

// Each turn sleeps until there is an event and handles it, then looks again whether a window is
// left. Posted calls run here too.
void TkSession::run_until_closed() {
  while (Tk_GetNumMainWindows() > 0) Tcl_DoOneEvent(0);
}

// Handles what is ready, redraws included, and returns without sleeping once nothing is left.
// Handlers that keep queueing new work keep it going.
void TkSession::update() {
  while (Tcl_DoOneEvent(TCL_DONT_WAIT) != 0) {
  }
}

// Blocks until there is an event to handle.
void TkSession::serve_one_event() { Tcl_DoOneEvent(0); }

bool TkSession::main_window_exists() { return Tk_GetNumMainWindows() > 0; }

// Null once the main window has been destroyed. The display belongs to Tk, so the caller must not
// close it.
void* TkSession::native_display() const {
  const Tk_Window main = Tk_MainWindow(interp_);
  return main ? static_cast<void*>(Tk_Display(main)) : nullptr;
}

}  // namespace ostrimo::gui::tk

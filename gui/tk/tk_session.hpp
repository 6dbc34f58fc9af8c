// A small C++ face of one Tcl interpreter with Tk: commands are called as lists of
// words (each word one Tcl value, never parsed as script), text variables carry write
// traces to C++ handlers, Tcl commands run C++ callables, and other threads post calls
// to the interpreter's thread.
//
// Everything but `Poster::post` must run on the thread that opened the session.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

struct Tcl_Interp;

namespace ostrimo::gui::tk {

using Words = std::vector<std::string>;

// The outcome of one Tcl command: its result text, or its error message.
struct TclResult {
  bool ok = true;
  std::string text;
};

// Posts calls to the thread of a session from any thread. The calls run inside that
// thread's event loop, in posting order. Calls posted after the session has closed are
// dropped. Copyable; safe to use from several threads.
class Poster {
 public:
  void post(std::function<void()> call) const;

 private:
  friend class TkSession;
  struct Target;
  std::shared_ptr<Target> target_;
};

class TkSession {
 public:
  // Loads Tcl/Tk and opens an interpreter on the environment's display (see
  // create_tk_interpreter). Gives the session or a one-line reason.
  static std::variant<std::unique_ptr<TkSession>, std::string> open(const std::string& program_path);
  ~TkSession();
  TkSession(const TkSession&) = delete;
  TkSession& operator=(const TkSession&) = delete;

  // Runs one command, each word passed as itself: "[", "$", "{", blanks and the rest
  // mean nothing special in a word.
  TclResult call(const Words& words);
  // Like call, for commands that cannot fail with valid arguments: a failure means the
  // window code is wrong and is thrown as std::logic_error.
  std::string must(const Words& words);

  // Global text variables.
  void set_var(const std::string& name, const std::string& value);
  std::string read_var(const std::string& name);
  // Adds a handler run inside every write of the variable, by the program or by a
  // widget. Tcl runs the handlers of one variable most recent first. A handler that
  // throws makes that write fail with the exception's message; nothing crosses Tcl.
  void trace_writes(const std::string& variable, std::function<void()> handler);

  // Defines (or replaces) a Tcl command that runs `action` with its arguments (the
  // command's name not included). An exception in it becomes the command's error.
  void define_command(const std::string& name, std::function<void(const Words&)> action);
  // A command without arguments, as buttons and bindings call them.
  void define_command(const std::string& name, std::function<void()> action);

  // Serves events until the main window "." has been destroyed.
  void run_until_closed();
  // Serves the events that are pending now, without waiting ("update").
  void update();
  // Waits for the next event of any kind and serves it.
  void serve_one_event();
  // Whether the main window still exists.
  bool main_window_exists();

  Poster poster() const { return poster_; }
  Tcl_Interp* interp() const { return interp_; }
  // Tk's connection to the window system (X11: its Display*), for calls of the system's
  // own; nullptr once the main window is gone.
  void* native_display() const;

  struct Trace;  // a handler as Tcl holds it

 private:
  explicit TkSession(Tcl_Interp* interp);
  Tcl_Interp* interp_;
  Poster poster_;
  std::vector<std::unique_ptr<Trace>> traces_;
};

}  // namespace ostrimo::gui::tk

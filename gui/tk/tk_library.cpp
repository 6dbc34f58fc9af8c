/*
 * Finds Tcl and Tk at run time and turns them into a ready interpreter. A few functions are looked
 * up by name in the opened libraries, and these create an interpreter from which the stub tables
 * are filled; only then can the ordinary Tcl and Tk calls be used. The lookup happens once and its
 * outcome is shared by both public functions. One of them goes on to start Tk for the window, the
 * other uses a short-lived interpreter without Tk to ask about packages.
 */
#include "gui/tk/tk_library.hpp"

#include <optional>
#include <span>
#include <variant>

#include <fmt/format.h>
#include <tcl.h>
#include <tk.h>

#include "platform/shared_library.hpp"

namespace ostrimo::gui::tk {
namespace {

// The few entry points needed before the stub tables exist; every other call goes
// through the stubs that Tcl_InitStubs and Tk_InitStubs fill in.
struct EntryPoints {
  void (*find_executable)(const char*) = nullptr;
  Tcl_Interp* (*create_interp)() = nullptr;
  int (*tk_init)(Tcl_Interp*) = nullptr;
};

// Tries the names in order and keeps the first library that opens. If none does, the error
// returned is the first non-empty one, which belongs to the earliest name that gave a reason.
std::variant<platform::SharedLibrary, std::string> open_first(std::span<const char* const> names) {
  std::string first_error;
  for (const char* name : names) {
    auto opened = platform::SharedLibrary::open(name);
    if (opened) return std::move(opened).value();
    if (first_error.empty()) first_error = opened.error().message;
  }
  return first_error;
}

std::variant<EntryPoints, std::string> load_entry_points() {
  auto tcl = open_first(TCL_LIBRARY_NAMES);
  if (auto* error = std::get_if<std::string>(&tcl)) return *error;
  auto tk = open_first(TK_LIBRARY_NAMES);
  if (auto* error = std::get_if<std::string>(&tk)) return *error;
  const auto& tcl_library = std::get<platform::SharedLibrary>(tcl);
  const auto& tk_library = std::get<platform::SharedLibrary>(tk);
  EntryPoints entry;
  entry.find_executable = reinterpret_cast<void (*)(const char*)>(tcl_library.symbol("Tcl_FindExecutable"));
  entry.create_interp = reinterpret_cast<Tcl_Interp* (*)()>(tcl_library.symbol("Tcl_CreateInterp"));
  entry.tk_init = reinterpret_cast<int (*)(Tcl_Interp*)>(tk_library.symbol("Tk_Init"));
  // All three pointers are checked here, so code holding an EntryPoints may call them without
  // testing again.
  if (!entry.find_executable || !entry.create_interp || !entry.tk_init) {
    return std::string("the installed Tcl/Tk lacks Tcl_CreateInterp or Tk_Init");
  }
  return entry;
}

// Loaded on first use and kept: the libraries are never closed.
const std::variant<EntryPoints, std::string>& entry_points(const std::string& program_path) {
  // The static is initialised once, so a failure is remembered as well and later calls do not try
  // again. Only the first caller's program_path reaches Tcl_FindExecutable, which has to run
  // before the first interpreter is created.
  static const auto loaded = [&] {
    auto result = load_entry_points();
    if (auto* entry = std::get_if<EntryPoints>(&result)) entry->find_executable(program_path.c_str());
    return result;
  }();
  return loaded;
}

// Takes over the interpreter and deletes it. The message is copied out first, because the result
// text belongs to the interpreter.
std::string fail(Tcl_Interp* interp, const char* stage) {
  std::string why = fmt::format("{}: {}", stage, Tcl_GetStringResult(interp));
  Tcl_DeleteInterp(interp);
  return why;
}

}  // namespace

std::variant<Tcl_Interp*, std::string> create_tk_interpreter(const std::string& program_path) {
  const auto& loaded = entry_points(program_path);
  if (auto* error = std::get_if<std::string>(&loaded)) {
    return fmt::format("the window needs Tcl/Tk 8.6 ({}); install {}", *error, TK_PACKAGES);
  }
  const auto& entry = std::get<EntryPoints>(loaded);
  Tcl_Interp* interp = entry.create_interp();
  // Tcl calls go through a table that is empty until this succeeds, so nothing but the EntryPoints
  // functions may be used earlier. The 0 accepts later releases of the same major version, such as
  // 8.6.13.
  if (!Tcl_InitStubs(interp, "8.6", 0)) {
    return std::string("the installed Tcl is not version 8.6; install ") + TK_PACKAGES;
  }
  // Tk names the application after argv0, and `send` reaches the window by that name.
  Tcl_SetVar2Ex(interp, "argv0", nullptr, Tcl_NewStringObj(program_path.c_str(), -1), TCL_GLOBAL_ONLY);
  // Tcl's own script library comes up before Tk's, and argv0 is already set when Tk reads it.
  if (Tcl_Init(interp) != TCL_OK) return fail(interp, "Tcl could not start");
  if (entry.tk_init(interp) != TCL_OK) return fail(interp, "Tk could not start");
  // This asks the interpreter for its Tk package, so it must follow tk_init. The Tk calls of the
  // session depend on the table it fills.
  if (!Tk_InitStubs(interp, "8.6", 0)) return fail(interp, "Tk is not version 8.6");
  return interp;
}

std::optional<std::string> installed_tcl_package(const std::string& program_path, const std::string& package) {
  const auto* entry = std::get_if<EntryPoints>(&entry_points(program_path));
  if (!entry) return std::nullopt;
  Tcl_Interp* interp = entry->create_interp();
  if (!Tcl_InitStubs(interp, "8.6", 0)) return std::nullopt;
  if (Tcl_Init(interp) != TCL_OK) {
    Tcl_DeleteInterp(interp);
    return std::nullopt;
  }
  // A request for a package nobody has makes Tcl read every package index it can find;
  // the versions it then knows of are the installed ones.
  Tcl_Eval(interp, "catch {package require ostrimo::no_such_package}");
  std::optional<std::string> highest;
  // The package name is passed as an argument of the lambda, never as part of its script. Sorting
  // with vcompare puts 1.10 after 1.9, where plain text order would not. With no versions the list
  // is empty and the result is an empty text, which leaves highest unset.
  Tcl_Obj* words[] = {Tcl_NewStringObj("apply", -1),
                      Tcl_NewStringObj("{name} {lindex [lsort -command {package vcompare} [package versions $name]] end}", -1),
                      Tcl_NewStringObj(package.c_str(), -1)};
  // Tcl_EvalObjv needs its words referenced by the caller for the whole call; new values start
  // with a count of zero.
  for (Tcl_Obj* word : words) Tcl_IncrRefCount(word);
  if (Tcl_EvalObjv(interp, 3, words, TCL_EVAL_GLOBAL) == TCL_OK) {
    // Copied before the interpreter that owns the text is deleted.
    const std::string version = Tcl_GetStringResult(interp);
    if (!version.empty()) highest = version;
  }
  for (Tcl_Obj* word : words) Tcl_DecrRefCount(word);
  Tcl_DeleteInterp(interp);
  return highest;
}

}  // namespace ostrimo::gui::tk

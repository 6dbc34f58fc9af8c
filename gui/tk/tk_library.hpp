// Tcl and Tk opened while the program runs, so that the command line never loads them.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "gui/tk/tk_library_names.hpp"

struct Tcl_Interp;

namespace ostrimo::gui::tk {

// Opens the Tcl and Tk 8.6 libraries (once per process), creates an interpreter with
// Tcl's and Tk's libraries initialised and ttk available, on the display of the
// environment, and binds the program's calls to it. `program_path` names the program
// (argv[0]): Tk derives the application name that `send` knows from it.
// Returns the interpreter, or a one-line description of what failed. Call only from
// the thread that will run the window.
std::variant<Tcl_Interp*, std::string> create_tk_interpreter(const std::string& program_path);

// The highest version of a Tcl package installed where this Tcl finds packages, without
// loading it or Tk (no display is needed); nothing when Tcl cannot be loaded or has no
// such package.
std::optional<std::string> installed_tcl_package(const std::string& program_path, const std::string& package);

}  // namespace ostrimo::gui::tk

// Files and folders dropped on the window from the file manager: on Windows through the
// system's own drops (platform/window_file_drop.hpp), elsewhere through the tkdnd
// extension for Tk (Debian's tkdnd package), loaded when the window asks for it. Without
// the extension the window simply takes no drops.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/tk/tk_session.hpp"

namespace ostrimo::gui {

// Makes the top-level window `toplevel` take dropped files anywhere on it, on every
// widget inside it, those made later included: `on_drop` gets the dropped paths in the
// order the file manager gave them, on the window thread. False when neither the system
// nor tkdnd can take drops; nothing is said then. Window thread only.
bool accept_file_drops(tk::TkSession& tk, const std::string& toplevel,
                       std::function<void(const std::vector<std::string>&)> on_drop);

// Whether the window can take drops, for --version: on Windows "File drops: Windows' own
// (from Explorer)"; elsewhere "File drops: tkdnd <version>" or "File drops: not available
// (Tk's tkdnd extension is not installed)", which loads Tcl (not Tk: no display is needed).
std::string file_drop_support_text();

// The command a tkdnd drop runs, with the dropped paths as one Tcl list: what a test
// calls to stand in for a drag source.
inline constexpr const char* FILES_DROPPED_COMMAND = "ostrimo_files_dropped";

}  // namespace ostrimo::gui

// Files and folders dropped on the window from the file manager, through the tkdnd
// extension for Tk (Debian's tkdnd package), loaded when the window asks for it. Without
// the extension the window simply takes no drops.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/tk/tk_session.hpp"

namespace ostrimo::gui {

// Makes `widget` and the widgets inside it (those that exist once the event loop runs)
// drop targets for files: `on_drop` gets the
// dropped paths in the order the file manager gave them. False when tkdnd cannot be
// loaded; nothing is said then. Window thread only.
bool accept_file_drops(tk::TkSession& tk, const std::string& widget,
                       std::function<void(const std::vector<std::string>&)> on_drop);

// Whether the window can take drops, for --version: "File drops: tkdnd <version>" or
// "File drops: not available (Tk's tkdnd extension is not installed)". Loads Tcl
// (not Tk: no display is needed).
std::string file_drop_support_text();

// The command a drop runs, with the dropped paths as one Tcl list: what a test calls to
// stand in for a drag source.
inline constexpr const char* FILES_DROPPED_COMMAND = "ostrimo_files_dropped";

}  // namespace ostrimo::gui

// Word to a user who looks at another window that something the window did has ended.
#pragma once

#include <string>

#include "gui/tk/tk_session.hpp"

namespace ostrimo::gui {

// While the window lacks the keyboard focus: a desktop notification with `text` where
// the desktop offers one (notify-send on the search path) and the window's urgency hint,
// which is taken away when the window gets the focus back. Does nothing while the window
// has the focus. Window thread only.
void announce_in_background(tk::TkSession& tk, const std::string& text);

// The program that shows desktop notifications.
inline constexpr const char* NOTIFY_PROGRAM = "notify-send";

}  // namespace ostrimo::gui

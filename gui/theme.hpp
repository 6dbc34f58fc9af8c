// Tamsor, the window's colour scheme: warm dark browns, light beige text, a green
// accent for the main action and an orange one for focus and progress.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrimo::gui {

struct ThemeColour {
  std::string_view name;
  std::string_view colour;  // "#rrggbb"
};

// The scheme's palette, in its fixed order. Every text colour stands at least 4.5:1
// against every background it is drawn on (the WCAG AA measure), hovered, pressed
// and disabled states included: the dim text, the hovered button and the green accent
// are lighter or darker shades of the scheme's own hues for that, and hovered buttons
// take the brighter `text_bright`.
inline constexpr std::array<ThemeColour, 20> TAMSOR{{
    {"bg", "#211712"},
    {"bg_child", "#291f17"},
    {"popup", "#1c120f"},
    {"border", "#402b1f"},
    {"separator", "#4d3626"},
    {"frame", "#30241a"},
    {"frame_hover", "#3d2b21"},
    {"frame_active", "#4a3326"},
    {"header", "#4a3324"},
    {"button", "#874d33"},
    {"button_hover", "#95664e"},
    {"button_active", "#78402b"},
    {"text", "#e6d6c4"},
    {"text_dim", "#b1927e"},
    {"accent_green", "#166a03"},
    {"accent_orange", "#e07842"},
    {"danger", "#b3382e"},
    {"danger_hover", "#cc4d40"},
    {"tan_text", "#e0a673"},
    {"text_bright", "#fff8f0"},
}};

// The accent button's hovered and pressed greens.
inline constexpr std::string_view ACCENT_GREEN_ACTIVE = "#1d8205";
inline constexpr std::string_view ACCENT_GREEN_PRESSED = "#135907";

// The colour of a TAMSOR name, looked up while compiling: a name that is not in the
// table does not compile.
consteval std::string_view tamsor(std::string_view name) {
  for (const ThemeColour& entry : TAMSOR) {
    if (entry.name == name) return entry.colour;
  }
  throw "no such Tamsor colour";
}

// One Tcl command as its words, each word one argument of the command (never parsed
// as script). Words that Tk reads as lists (state maps, paddings, fonts) are plain
// Tcl list text made of fixed words.
using TclWords = std::vector<std::string>;

// The theme as the ordered Tcl commands that apply it: the palette (tk_setPalette),
// the option database entries for classic entries and list boxes (interactive
// priority; list boxes show the focus with an orange ring), the switch to ttk's "clam"
// theme, then the styles and state maps of the root style, buttons, the accent button,
// comboboxes, entries, the progress bar and both scroll bars, and last the dark list
// of Tk's own file dialog on X11. The order matters: in each state map the first
// matching state wins.
std::vector<TclWords> tamsor_theme_commands();

// Runs a command given as words in the window's interpreter; true when it succeeded.
using RunTclWords = std::function<bool(const TclWords& words)>;

// Applies the theme by running every command of tamsor_theme_commands() in order,
// right after the root window exists and before any other widget is made, so the
// option database defaults reach every widget made later. Goes on past a command that
// fails; returns whether all succeeded. Runs on the window's thread; changes
// process-wide Tk state that nothing undoes.
bool apply_tamsor_theme(const RunTclWords& run);

}  // namespace ostrimo::gui

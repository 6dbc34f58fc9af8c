// The main window's size and place on a given screen: the designed 850 x 900 grown
// with the display's scaling, kept inside the part of the screen a window can use, and
// a remembered geometry brought back onto the screen.
#pragma once

#include <optional>
#include <string>

namespace ostrimo::gui {

// What the window knows about the screen it opens on.
struct ScreenFacts {
  int width = 0;   // pixels
  int height = 0;  // pixels
  double scaling = 96.0 / 72.0;  // Tk's scaling: pixels per point (96 DPI gives 4/3)
};

struct WindowSizes {
  int width = 0, height = 0;          // the size the window opens with
  int min_width = 0, min_height = 0;  // the smallest the user can make it
  int usable_width = 0, usable_height = 0;  // the screen less room for panels and a title bar
};

// 850 x 900 times scaling / (4/3), never more than the usable part of the screen; the
// minimum size (480 x 360, scaled the same way) never more than the window's size.
WindowSizes window_sizes(const ScreenFacts& screen);

// A geometry as Tk writes it ("850x900+40+30"), made to fit: its size no larger than
// the usable screen and no smaller than the minimum, its place moved so the whole
// window is on the screen. Nothing for a text of another form.
std::optional<std::string> fitted_geometry(const std::string& remembered, const WindowSizes& sizes);

}  // namespace ostrimo::gui

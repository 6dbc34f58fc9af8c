// Looking at a test's X display from outside the program: top-level windows by title
// and a copy of the screen's pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ostrimo::testing {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// Parses "#rrggbb".
Rgb rgb(const std::string& hex);

struct WindowArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// The area of a mapped (viewable) top-level window of that title on the display,
// or nothing while there is none.
std::optional<WindowArea> find_mapped_window(const std::string& display, const std::string& title);

// Whether the window manager hints of the mapped top-level window of that title carry
// the urgency hint; nothing while there is no such window.
std::optional<bool> window_wants_attention(const std::string& display, const std::string& title);

// Sends that window the close request a window manager sends for its close button.
// False when there is no such window.
bool ask_window_to_close(const std::string& display, const std::string& title);

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row

  // How many pixels of an area have exactly this colour.
  std::size_t count(Rgb colour, const WindowArea& area) const;
  // How many different colours an area holds.
  std::size_t distinct_colours(const WindowArea& area) const;
  // Writes a binary PPM (any image tool turns it into a PNG).
  void write_ppm(const std::filesystem::path& file) const;
};

// The whole screen of the display; nothing when it cannot be read.
std::optional<Screenshot> capture_screen(const std::string& display);

}  // namespace ostrimo::testing

#include "gui/window_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

namespace ostrimo::gui {
namespace {

constexpr int DESIGNED_WIDTH = 850;
constexpr int DESIGNED_HEIGHT = 900;
constexpr int SMALLEST_WIDTH = 480;
constexpr int SMALLEST_HEIGHT = 360;
// Room left for a task bar or panel and the window's title bar, at 96 DPI; Tk cannot
// ask every system for its work area, and this much is taken on the common desktops.
constexpr int RESERVED_HEIGHT = 80;

int scaled(int pixels, double factor) { return static_cast<int>(std::lround(pixels * factor)); }

}  // namespace

WindowSizes window_sizes(const ScreenFacts& screen) {
  const double factor = std::max(1.0, screen.scaling * 72.0 / 96.0);
  WindowSizes sizes;
  sizes.usable_width = std::max(1, screen.width);
  sizes.usable_height = std::max(1, screen.height - scaled(RESERVED_HEIGHT, factor));
  sizes.width = std::min(scaled(DESIGNED_WIDTH, factor), sizes.usable_width);
  sizes.height = std::min(scaled(DESIGNED_HEIGHT, factor), sizes.usable_height);
  sizes.min_width = std::min(scaled(SMALLEST_WIDTH, factor), sizes.width);
  sizes.min_height = std::min(scaled(SMALLEST_HEIGHT, factor), sizes.height);
  return sizes;
}

std::optional<std::string> fitted_geometry(const std::string& remembered, const WindowSizes& sizes) {
  int width = 0, height = 0, x = 0, y = 0, used = 0;
  if (std::sscanf(remembered.c_str(), "%dx%d+%d+%d%n", &width, &height, &x, &y, &used) != 4 ||
      used != static_cast<int>(remembered.size())) {
    return std::nullopt;
  }
  width = std::clamp(width, sizes.min_width, sizes.usable_width);
  height = std::clamp(height, sizes.min_height, sizes.usable_height);
  x = std::clamp(x, 0, std::max(0, sizes.usable_width - width));
  y = std::clamp(y, 0, std::max(0, sizes.usable_height - height));
  return fmt::format("{}x{}+{}+{}", width, height, x, y);
}

}  // namespace ostrimo::gui

// What the tests that start the real program look for on its X server: the window drawn
// with the theme's background, its green Convert button and its fields. Drawing ends with
// the idle redraws, the root's background before its children, so callers wait for all.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "gui/theme.hpp"
#include "testing/x_screen.hpp"

namespace ostrimo::gui {

// Asks `found` until it gives something or `limit` has passed.
template <typename Found>
auto wait_for(Found found, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto result = found();
  while (!result && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    result = found();
  }
  return result;
}

inline bool drawn_with_theme(const testing::Screenshot& shot, const testing::WindowArea& area) {
  const auto background = testing::rgb(std::string(tamsor("bg")));
  const auto convert_green = testing::rgb(std::string(tamsor("accent_green")));
  const auto field = testing::rgb(std::string(tamsor("frame")));
  const std::size_t pixels = static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height);
  return shot.count(background, area) > pixels / 4 && shot.count(convert_green, area) > 500u &&
         shot.count(field, area) > 5000u && shot.distinct_colours(area) > 20u;
}

// Captures the screen until the window in `area` is drawn with the theme; `last` keeps the
// last capture either way, for a test to save when it fails.
inline std::optional<testing::Screenshot> wait_until_drawn_with_theme(const std::string& display,
                                                                       const testing::WindowArea& area,
                                                                       std::chrono::milliseconds limit,
                                                                       std::optional<testing::Screenshot>& last) {
  return wait_for(
      [&]() -> std::optional<testing::Screenshot> {
        last = testing::capture_screen(display);
        if (last && drawn_with_theme(*last, area)) return last;
        return std::nullopt;
      },
      limit);
}

}  // namespace ostrimo::gui

/*
 * Feeds fixed screens to window_sizes and fixed texts to fitted_geometry, and compares the results
 * with numbers worked out beforehand. Both are pure calculations, so no display is opened.
 */
#include "gui/window_geometry.hpp"

#include <gtest/gtest.h>

namespace ostrimo::gui {
namespace {

struct SizeCase {
  std::string name;
  ScreenFacts screen;
  WindowSizes expected;
};

TEST(WindowGeometry, TheDesignedSizeGrowsWithTheScalingAndStaysInsideTheScreen) {
  // Expected values run in the field order of WindowSizes: size, minimum, usable area. Full HD at
  // 192 DPI has factor 2, so 160 pixels are reserved, 920 remain, and the designed height of 1800
  // is cut to 920. Scaling 1.0 gives factor 0.75, which is raised to 1.
  const SizeCase cases[] = {
      {"large screen at 96 DPI", {1920, 1080, 96.0 / 72.0}, {850, 900, 480, 360, 1920, 1000}},
      {"laptop at 96 DPI", {1366, 768, 96.0 / 72.0}, {850, 688, 480, 360, 1366, 688}},
      {"4K at 192 DPI", {3840, 2160, 192.0 / 72.0}, {1700, 1800, 960, 720, 3840, 2000}},
      {"full HD at 192 DPI", {1920, 1080, 192.0 / 72.0}, {1700, 920, 960, 720, 1920, 920}},
      {"tiny screen", {640, 480, 96.0 / 72.0}, {640, 400, 480, 360, 640, 400}},
      {"smaller scaling than 96 DPI", {1920, 1080, 1.0}, {850, 900, 480, 360, 1920, 1000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowSizes sizes = window_sizes(c.screen);
    EXPECT_EQ(sizes.width, c.expected.width);
    EXPECT_EQ(sizes.height, c.expected.height);
    EXPECT_EQ(sizes.min_width, c.expected.min_width);
    EXPECT_EQ(sizes.min_height, c.expected.min_height);
    EXPECT_EQ(sizes.usable_width, c.expected.usable_width);
    EXPECT_EQ(sizes.usable_height, c.expected.usable_height);
    EXPECT_LE(sizes.min_width, sizes.width);
    EXPECT_LE(sizes.min_height, sizes.height);
  }
}

TEST(WindowGeometry, ARememberedGeometryIsBroughtBackOntoTheScreen) {
  // The usable area here is 1366 x 688, so a 900 x 600 window can start no further than 466 across
  // and 88 down.
  const WindowSizes laptop = window_sizes({1366, 768, 96.0 / 72.0});
  EXPECT_EQ(fitted_geometry("900x600+100+50", laptop), "900x600+100+50");
  EXPECT_EQ(fitted_geometry("1700x1800+2000+900", laptop), "1366x688+0+0") << "from a larger screen";
  EXPECT_EQ(fitted_geometry("900x600+1000+500", laptop), "900x600+466+88") << "moved to show it whole";
  EXPECT_EQ(fitted_geometry("100x100+-20+-5", laptop), "480x360+0+0") << "no smaller than the minimum";
  // A trailing space fails because the whole text must be consumed, and "-10" because a literal
  // plus must come before each offset.
  for (const char* text : {"", "850x900", "wide", "850x900+1+2 ", "850x900-10+3", "x+1+1"}) {
    EXPECT_EQ(fitted_geometry(text, laptop), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace ostrimo::gui

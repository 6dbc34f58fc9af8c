/*
 * Checks the colour escapes, the cell renderer, the colour test text and the extraction of real
 * frames. Small helpers build one-pixel rasters and strip the escapes, so the threshold tables
 * deal only with brightness sums and glyphs. Where a result depends on standard output being a
 * terminal, the tests ask supports_color themselves and so hold in a console and in a redirected
 * run. The PreviewFrame tests work on a sample clip, and the first of them needs a working ffmpeg.
 */
#include "preview/video_preview.hpp"
#include "testing/text_counts.hpp"

#include <gtest/gtest.h>

#include "testing/program_sandbox.hpp"

namespace ostrimo::video_preview {
namespace {

// One rgb24 pixel as three raw bytes. The brace list fixes the length at three, so a zero channel
// does not end the string.
std::string rgb(int r, int g, int b) {
  return {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
}

using testing::count_of;

// Keeps what follows the last line feed as an entry of its own: "a\nb\n" gives "a", "b" and an
// empty line. Line counts in the tests include that entry.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', begin)) {
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  lines.push_back(text.substr(begin));
  return lines;
}

TEST(ColourEscapes, AreExactTexts) {
  EXPECT_EQ(rgb_to_ansi_color(255, 0, 7), "\x1b[38;2;255;0;7m");
  EXPECT_EQ(rgb_to_ansi_color(0, 0, 0), "\x1b[38;2;0;0;0m");
  EXPECT_EQ(rgb_to_ansi_bg(10, 200, 99), "\x1b[48;2;10;200;99m");
  EXPECT_EQ(reset_color(), "\x1b[0m");
}

// One cell rendered by sum r + g + b, split over the channels.
std::string cell(ColorFrameRenderer& renderer, int sum, bool use_bg, bool block_shades) {
  // Fills red first, then green, then blue: 383 becomes 255, 128, 0. The highest sum that fits is
  // 3 x 255 = 765.
  const int r = std::min(sum, 255), g = std::min(sum - r, 255), b = sum - r - g;
  return std::string(renderer.render(rgb(r, g, b), 1, 1, use_bg, block_shades));
}

// Works for a single cell only: the first 'm' ends its escape and the last 4 bytes are the reset.
// What remains is counted in bytes, so a shade character of several bytes stays whole.
std::string glyph_of(const std::string& cell_text) {
  const auto m = cell_text.find('m');
  return cell_text.substr(m + 1, cell_text.size() - m - 1 - 4);  // drop the escape and the reset
}

// The sums come in pairs around a change of glyph, such as 76 and 77 or 383 and 384. They fit ten
// equal steps of 768 / 10 = 76.8: the sixth glyph, "+", starts at 5 x 76.8 = 384.
TEST(ColorFrameRenderer, ForegroundCharacterFollowsBrightness) {
  ColorFrameRenderer renderer;
  EXPECT_EQ(renderer.render(rgb(255, 255, 255), 1, 1, false, true), "\x1b[38;2;255;255;255m@\x1b[0m");
  EXPECT_EQ(renderer.render(rgb(0, 0, 0), 1, 1, false, true), "\x1b[38;2;0;0;0m \x1b[0m");
  const struct {
    int sum;
    std::string glyph;
  } cases[] = {{0, " "}, {76, " "}, {77, "."}, {153, "."}, {154, ":"}, {383, "="}, {384, "+"}, {691, "%"},
               {692, "@"}, {765, "@"}};
  for (const auto& c : cases) EXPECT_EQ(glyph_of(cell(renderer, c.sum, false, true)), c.glyph) << c.sum;
}

// Four shades change at 192, 384 and 576, a quarter of 768 apart. The block and the ASCII set must
// switch at the same sums; the last argument only picks the set.
TEST(ColorFrameRenderer, BackgroundShadesFollowBrightness) {
  ColorFrameRenderer renderer;
  EXPECT_EQ(renderer.render(rgb(64, 64, 64), 1, 1, true, true), "\x1b[48;2;64;64;64m\u2591\x1b[0m");
  const struct {
    int sum;
    std::string block, ascii;
  } cases[] = {{0, " ", " "},         {191, " ", " "},       {192, "\u2591", "."}, {383, "\u2591", "."},
               {384, "\u2592", ":"},  {575, "\u2592", ":"},  {576, "\u2593", "#"}, {765, "\u2593", "#"}};
  for (const auto& c : cases) {
    EXPECT_EQ(glyph_of(cell(renderer, c.sum, true, true)), c.block) << c.sum;
    EXPECT_EQ(glyph_of(cell(renderer, c.sum, true, false)), c.ascii) << c.sum;
  }
}

// Equal neighbours still get an escape each, and line feeds stand between rows, with none after
// the last. In the large frame a cell takes 22 bytes: 19 for the escape of 127, 127, 127 and 3 for
// the UTF-8 shade. Each of the 20 rows adds a 4-byte reset, and 19 line feeds join them.
TEST(ColorFrameRenderer, EveryCellHasItsEscapeAndEveryRowItsReset) {
  ColorFrameRenderer renderer;
  // The last pixel sums to 300, between 3 x 76.8 = 230.4 and 4 x 76.8 = 307.2, hence the fourth
  // glyph "-".
  const std::string raster = rgb(255, 255, 255) + rgb(255, 255, 255) + rgb(1, 2, 3) + rgb(200, 100, 0);
  const std::string expected =
      "\x1b[38;2;255;255;255m@\x1b[38;2;255;255;255m@\x1b[0m\n"
      "\x1b[38;2;1;2;3m \x1b[38;2;200;100;0m-\x1b[0m";
  EXPECT_EQ(renderer.render(raster, 2, 2, false, true), expected);
  // A larger frame then a smaller one: the reused buffer leaves nothing behind.
  EXPECT_EQ(renderer.render(std::string(3 * 50 * 20, '\x7f'), 50, 20, true, true).size(),
            20u * (50u * 22u + 4u) + 19u);
  EXPECT_EQ(renderer.render(raster, 2, 2, false, true), expected);
}

// A 2 x 2 frame needs exactly 12 bytes, so 11 and 13 are both refused. The row with -2 x -2
// matters most: its product with 3 is also 12, so a check of the length alone would let it
// through.
TEST(ColorFrameRenderer, GivesNothingForRastersOfTheWrongSize) {
  ColorFrameRenderer renderer;
  const struct {
    std::size_t length;
    int width, height;
  } cases[] = {{11, 2, 2}, {13, 2, 2}, {4, 2, 2}, {0, 2, 2}, {12, 0, 2}, {12, 2, 0}, {12, -2, -2}};
  for (const auto& c : cases) {
    EXPECT_EQ(renderer.render(std::string(c.length, 'x'), c.width, c.height, false, true), "")
        << c.length << " bytes for " << c.width << "x" << c.height;
  }
}

TEST(PixelsToColorAscii, BackgroundShadesDependOnColourSupport) {
  // 128 in each channel sums to 384, the first value of the third shade.
  const std::string shade = supports_color() ? "\u2592" : ":";
  EXPECT_EQ(pixels_to_color_ascii(rgb(128, 128, 128), 1, 1, true), "\x1b[48;2;128;128;128m" + shade + "\x1b[0m");
  EXPECT_EQ(pixels_to_color_ascii(rgb(128, 128, 128), 1, 1), "\x1b[38;2;128;128;128m+\x1b[0m");
  EXPECT_EQ(pixels_to_color_ascii("", 1, 1), "");
}

TEST(ColourTest, SupportedTerminalGetsGradientAndGrid) {
  const auto lines = lines_of(color_test_text(true));
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "Testing terminal color support...");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "[OK] Terminal supports ANSI colors!");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "Color gradient test:");
  EXPECT_EQ(count_of(lines[5], "#\x1b[0m"), 32u);
  // 18 bytes are one whole cell: 13 for the escape, 1 for the character and 4 for the reset.
  EXPECT_EQ(lines[5].substr(0, 18), "\x1b[38;2;0;0;0m#\x1b[0m");
  EXPECT_NE(lines[5].find("\x1b[38;2;248;248;248m#\x1b[0m"), std::string::npos);
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], "RGB test:");
  for (int row = 0; row < 6; ++row) EXPECT_EQ(count_of(lines[8 + row], " \x1b[0m"), 36u) << row;
  EXPECT_EQ(lines[8].substr(0, 18), "\x1b[48;2;0;0;0m \x1b[0m");
  EXPECT_NE(lines[13].find("\x1b[48;2;255;255;255m \x1b[0m"), std::string::npos);
  EXPECT_EQ(lines[14], "");
  EXPECT_EQ(lines[15], "");  // after the final line feed
}

TEST(ColourTest, UnsupportedTerminalGetsTheNotice) {
  EXPECT_EQ(color_test_text(false),
            "Testing terminal color support...\n\n"
            "[X] Terminal does not support ANSI colors\n"
            "  Color preview will be disabled\n\n");
}

// Both sides use the same 80 x 24 fallback, so this holds without a terminal too.
TEST(ColourTerminalSize, SubtractsNothing) {
  const auto size = terminal_size();
  const auto terminal = platform::terminal_size().value_or(platform::TerminalSize{80, 24});
  EXPECT_EQ(size.columns, terminal.columns);
  EXPECT_EQ(size.lines, terminal.lines);
}

TEST(PreviewFrame, RealFfmpegInColourAndGrey) {
  const auto clip = testing::sample_clip("preview_3s_160x120.mp4", 3, 160, 120, false);
  const auto raster = extract_frame_color(clip.string(), Number::real(0.5), 20, 6);
  ASSERT_TRUE(raster);
  EXPECT_EQ(raster->size(), 20u * 6u * 3u);

  const std::string colour = render_preview_frame(clip.string(), Number::real(0.5), 20, 6, true, false);
  const auto colour_rows = lines_of(colour);
  ASSERT_EQ(colour_rows.size(), 6u);
  for (const auto& row : colour_rows) {
    EXPECT_EQ(count_of(row, "\x1b[38;2;"), 20u);
    EXPECT_EQ(row.substr(row.size() - 4), "\x1b[0m");
  }
  const std::string grey = render_preview_frame(clip.string(), Number::real(0.5), 20, 6, false, false);
  const auto grey_rows = lines_of(grey);
  ASSERT_EQ(grey_rows.size(), 6u);
  // Grey cells are one byte each and carry no escapes, so the byte length equals the width.
  for (const auto& row : grey_rows) EXPECT_EQ(row.size(), 20u);
  EXPECT_EQ(grey.find('\x1b'), std::string::npos);

  // Without a terminal on standard output the colour request falls back to grey.
  if (!supports_color()) {
    EXPECT_EQ(preview_frame(clip.string(), Number::real(0.5), 20, 6), grey);
  }
}

// Sizes of zero or less can come from a small window: the colour tool takes 4 from the terminal's
// lines, so 2 lines give a height of -2.
TEST(PreviewFrame, NothingForAMissingFileOrAnImpossibleSize) {
  const auto clip = testing::sample_clip("preview_3s_160x120.mp4", 3, 160, 120, false);
  EXPECT_EQ(render_preview_frame((clip.parent_path() / "missing.mp4").string(), Number::whole(0), 20, 6, true,
                                 false),
            "");
  EXPECT_EQ(render_preview_frame(clip.string(), Number::whole(0), 60, -2, true, false), "");
  EXPECT_EQ(render_preview_frame(clip.string(), Number::whole(0), 60, 0, false, false), "");
}

}  // namespace
}  // namespace ostrimo::video_preview

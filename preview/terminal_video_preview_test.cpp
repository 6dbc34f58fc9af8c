/*
 * Checks the grey preview functions directly, without starting the tool. The palettes and the
 * pixel mapping are tested on fixed bytes, while the terminal size and the choice of shades are
 * compared with what the platform reports, so those tests hold with or without a terminal. The
 * last test needs a working ffmpeg and ffprobe, as it extracts a frame from a real clip and maps
 * it.
 */
#include "preview/terminal_video_preview.hpp"

#include <set>

#include <gtest/gtest.h>

#include "testing/program_sandbox.hpp"

namespace ostrimo::terminal_video_preview {
namespace {

using Texts = std::vector<std::string_view>;
const Texts UNICODE_SHADES = {" ", "\u2581", "\u2582", "\u2583", "\u2584", "\u2585", "\u2586", "\u2587", "\u2588"};

// std::span has no equality operator, so the views are copied into a vector that EXPECT_EQ can
// compare and print.
Texts texts(Palette palette) { return Texts(palette.begin(), palette.end()); }

// A 1 x 1 raster gives exactly one character and no line feed. Sample 255 becomes the byte 0xff,
// which the mapping reads back as unsigned.
std::string one_sample(int sample, const Palette& chars = CHARS_SIMPLE) {
  return pixels_to_ascii(std::string(1, static_cast<char>(sample)), 1, 1, chars);
}

TEST(GreyPalettes, HoldTheirCharactersLightestFirst) {
  EXPECT_EQ(texts(CHARS_SIMPLE), (Texts{" ", ".", ":", "-", "=", "+", "*", "#", "%", "@"}));
  ASSERT_EQ(CHARS_DETAILED.size(), 70u);
  std::string detailed;
  for (const auto& c : CHARS_DETAILED) detailed += c;
  EXPECT_EQ(detailed, R"x( .'`^",:;Il!i><~+_-?][}{1)(|\/tfjrxnuvczXYUJCLQ0OZmwqpdbkhao*#MW&8%B@$)x");
  EXPECT_EQ(texts(CHARS_UNICODE), UNICODE_SHADES);
  EXPECT_EQ(texts(CHARS_BLOCKS), (Texts{" ", "\u2591", "\u2592", "\u2593", "\u2588"}));
  // The shade palettes are used only where standard output can show them.
  const bool shades = platform::stdout_can_encode_shades();
  EXPECT_EQ(texts(shaded_or_simple(CHARS_UNICODE)), shades ? UNICODE_SHADES : texts(CHARS_SIMPLE));
  EXPECT_EQ(texts(shaded_or_simple(CHARS_BLOCKS)), texts(shades ? CHARS_BLOCKS : CHARS_SIMPLE));
}

// Most cases sit on either side of a step. With 10 characters a step is 25.6 samples wide, so 25
// is still the blank and 26 the dot; with 9 characters 28 * 9 = 252 stays at entry 0 and 29 * 9 =
// 261 reaches entry 1. For the detailed palette, 128 * 70 / 256 = 35 is "n".
TEST(PixelsToAscii, MapsSamplesByPaletteLength) {
  const struct {
    int sample;
    const Palette* chars;
    std::string expected;
  } cases[] = {
      {0, &CHARS_SIMPLE, " "},          {25, &CHARS_SIMPLE, " "},          {26, &CHARS_SIMPLE, "."},
      {51, &CHARS_SIMPLE, "."},         {52, &CHARS_SIMPLE, ":"},          {76, &CHARS_SIMPLE, ":"},
      {77, &CHARS_SIMPLE, "-"},         {127, &CHARS_SIMPLE, "="},         {128, &CHARS_SIMPLE, "+"},
      {179, &CHARS_SIMPLE, "*"},        {180, &CHARS_SIMPLE, "#"},         {230, &CHARS_SIMPLE, "%"},
      {231, &CHARS_SIMPLE, "@"},        {255, &CHARS_SIMPLE, "@"},         {28, &CHARS_UNICODE, " "},
      {29, &CHARS_UNICODE, "\u2581"},  {255, &CHARS_UNICODE, "\u2588"},  {0, &CHARS_DETAILED, " "},
      {255, &CHARS_DETAILED, "$"},      {128, &CHARS_DETAILED, "n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(one_sample(c.sample, *c.chars), c.expected) << "sample " << c.sample;
  }
}

TEST(PixelsToAscii, JoinsRowsWithoutFinalLineFeed) {
  // The length is passed explicitly because the data starts with a zero byte, which would end a
  // plain C string. 0x80 is 128 and gives "+"; 0x1a is 26 and gives ".".
  EXPECT_EQ(pixels_to_ascii(std::string("\x00\xff\x80\x1a", 4), 2, 2), " @\n+.");
  EXPECT_EQ(pixels_to_ascii(std::string(6, '\xff'), 3, 2), "@@@\n@@@");
  EXPECT_EQ(pixels_to_ascii(std::string("\x00\xff", 2), 1, 2, UNICODE_SHADES), " \n\u2588");
}

TEST(PixelsToAscii, GivesNothingForRastersOfTheWrongSize) {
  // In {4, -2, -2} the product of the sides equals the length, so only the check of the signs can
  // reject it.
  const struct {
    std::size_t length;
    int width, height;
  } cases[] = {{3, 2, 2}, {5, 2, 2}, {0, 2, 2}, {0, 0, 0}, {4, 0, 2}, {4, 2, 0}, {4, -2, -2}, {4, 4, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(pixels_to_ascii(std::string(c.length, 'x'), c.width, c.height), "")
        << c.length << " bytes for " << c.width << "x" << c.height;
  }
}

TEST(GreyTerminalSize, KeepsTwoLinesForTheFrameLine) {
  const auto size = terminal_size();
  if (const auto terminal = platform::terminal_size()) {
    EXPECT_EQ(size.columns, terminal->columns);
    EXPECT_EQ(size.lines, terminal->lines - 2);
  } else {
    EXPECT_EQ(size.columns, 80);
    EXPECT_EQ(size.lines, 24);
  }
}

TEST(GreyFrames, RealFfmpegGivesOneBytePerCell) {
  const auto clip = testing::sample_clip("preview_3s_160x120.mp4", 3, 160, 120, false);
  const auto raster = extract_frame(clip.string(), Number::real(1.0), 40, 12);
  ASSERT_TRUE(raster);
  ASSERT_EQ(raster->size(), 40u * 12u);
  // The test picture has bars and gradients: many grey levels, not one flat value.
  EXPECT_GT(std::set<char>(raster->begin(), raster->end()).size(), 8u);
  const std::string text = pixels_to_ascii(*raster, 40, 12);
  // Every simple character is one byte, so the text has 480 characters plus the 11 line feeds
  // between 12 rows.
  EXPECT_EQ(text.size(), 40u * 12u + 11u);
  EXPECT_NE(text.find_first_not_of(' '), std::string::npos);

  EXPECT_NEAR(video_duration(clip.string()), 3.0, 0.1);
  // A file that cannot be probed gives the fallback of 10.0 seconds, not an error.
  EXPECT_EQ(video_duration((clip.parent_path() / "missing.mp4").string()), 10.0);
  EXPECT_FALSE(extract_frame((clip.parent_path() / "missing.mp4").string(), Number::whole(0), 4, 4));
}

}  // namespace
}  // namespace ostrimo::terminal_video_preview

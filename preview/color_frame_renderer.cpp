/*
 * Builds a frame as ANSI text by copying prepared byte strings into a buffer sized in advance for
 * the longest possible output. The tables are filled on first use; each cell then looks up its
 * three channel values and picks a glyph by their sum. The returned view points into the
 * renderer's own buffer, so the next call may overwrite or move it.
 */
#include "preview/color_frame_renderer.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace ostrimo::video_preview {
namespace {

constexpr std::string_view FOREGROUND = "\x1b[38;2;";
constexpr std::string_view BACKGROUND = "\x1b[48;2;";
constexpr std::string_view RESET = "\x1b[0m";
constexpr std::size_t LONGEST_GLYPH = 3;  // a shade character in UTF-8
// 22 bytes: a 7-byte escape start, three numbers of up to 3 digits, two semicolons, the closing m
// and the glyph. render() sizes its buffer by this and writes unchecked, so a longer escape or
// glyph must be counted here.
constexpr std::size_t LONGEST_CELL = 7 + 3 * 3 + 2 + 1 + LONGEST_GLYPH;
constexpr int MAX_SUM = 3 * 255;

// A short text padded to four bytes, so it can be copied with one fixed-size move.
struct Piece {
  char bytes[4] = {};
  std::uint8_t length = 0;
};

// `text` must fit in four bytes: nothing checks it before the copy.
Piece piece(std::string_view text) {
  Piece p;
  std::memcpy(p.bytes, text.data(), text.size());
  p.length = static_cast<std::uint8_t>(text.size());
  return p;
}

// Decimal digits of every channel value, and the character of every sum r + g + b,
// worked out once so the per-cell loop only copies bytes.
struct Tables {
  std::array<Piece, 256> digits;
  std::array<Piece, MAX_SUM + 1> foreground;
  std::array<Piece, MAX_SUM + 1> block_shade;
  std::array<Piece, MAX_SUM + 1> ascii_shade;

  Tables() {
    for (int v = 0; v < 256; ++v) digits[v] = piece(std::to_string(v));
    static constexpr std::string_view simple = " .:-=+*#%@";
    for (int sum = 0; sum <= MAX_SUM; ++sum) {
      const double brightness = sum / 3.0;
      // Sum 384 is brightness 128, and 128 / 256 * 10 gives index 5, a '+'; sum 765 gives 9.96, so
      // index 9.
      const int index = std::min(static_cast<int>(brightness / 256.0 * 10.0), 9);
      foreground[sum] = piece(simple.substr(index, 1));
      const int shade = brightness < 64 ? 0 : brightness < 128 ? 1 : brightness < 192 ? 2 : 3;
      static constexpr std::string_view blocks[] = {" ", "\u2591", "\u2592", "\u2593"};
      static constexpr std::string_view ascii[] = {" ", ".", ":", "#"};
      block_shade[sum] = piece(blocks[shade]);
      ascii_shade[sum] = piece(ascii[shade]);
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// Copies all four bytes (the buffer keeps slack for that) and advances by the length.
char* put(char* out, const Piece& p) {
  std::memcpy(out, p.bytes, 4);
  return out + p.length;
}

}  // namespace

std::string_view ColorFrameRenderer::render(std::string_view pixel_data, int width, int height, bool use_bg,
                                            bool block_shades) {
  if (pixel_data.empty() || width <= 0 || height <= 0) return {};
  const auto cells = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixel_data.size() != cells * 3) return {};
  const Tables& t = tables();
  const std::string_view escape = use_bg ? BACKGROUND : FOREGROUND;
  const auto& glyphs = !use_bg ? t.foreground : block_shades ? t.block_shade : t.ascii_shade;
  // Besides the cells, each row needs room for its reset and a line feed; the last 4 bytes are the
  // slack for put(), which writes four bytes even for a one-byte piece.
  const std::size_t most = cells * LONGEST_CELL + static_cast<std::size_t>(height) * (RESET.size() + 1) + 4;
  if (buffer_.size() < most) buffer_.resize(most);
  char* out = buffer_.data();
  // Unsigned, or a byte above 127 could become a negative table index where char is signed.
  const auto* sample = reinterpret_cast<const unsigned char*>(pixel_data.data());
  for (int row = 0; row < height; ++row) {
    if (row > 0) *out++ = '\n';
    for (int column = 0; column < width; ++column, sample += 3) {
      out = put(out, escape);
      out = put(out, t.digits[sample[0]]);
      *out++ = ';';
      out = put(out, t.digits[sample[1]]);
      *out++ = ';';
      out = put(out, t.digits[sample[2]]);
      *out++ = 'm';
      out = put(out, glyphs[sample[0] + sample[1] + sample[2]]);
    }
    out = put(out, RESET);
  }
  return {buffer_.data(), static_cast<std::size_t>(out - buffer_.data())};
}

}  // namespace ostrimo::video_preview

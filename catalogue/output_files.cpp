#include "catalogue/output_files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/path_text.hpp"
#include "platform/utf8_path.hpp"

namespace ostrimo {
namespace {

// Extensions ffmpeg writes with its image-sequence muxer, which expands a frame-number
// pattern; every other muxer takes the name literally ("100%done.mp4" is one file).
constexpr std::array<std::string_view, 14> IMAGE_SEQUENCE_EXTENSIONS = {
    ".bmp", ".dpx", ".exr", ".jpeg", ".jpg", ".pam", ".pbm", ".pgm", ".png", ".ppm", ".sgi", ".tga", ".tif", ".tiff"};

// Wider numbers than this make no file name; such a "pattern" is taken literally.
constexpr int MOST_PATTERN_WIDTH = 64;

struct PatternSpan {
  std::size_t begin = std::string::npos;
  std::size_t end = 0;
  int width = 0;
};

// The first "%d" or "%0Nd" of the name, skipping "%%", which stands for one "%".
PatternSpan find_pattern(const std::string& path) {
  for (std::size_t i = path.find('%'); i != std::string::npos; i = path.find('%', i + 1)) {
    if (i + 1 < path.size() && path[i + 1] == '%') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    int width = 0;
    while (j < path.size() && path[j] >= '0' && path[j] <= '9' && width <= MOST_PATTERN_WIDTH) {
      width = width * 10 + (path[j++] - '0');
    }
    if (width > MOST_PATTERN_WIDTH) return {};
    if (j < path.size() && path[j] == 'd') return {i, j + 1, width};
  }
  return {};
}

bool names_image_file(const std::string& path) {
  const std::string extension = to_lower_ascii(inner_extension(path));
  return std::find(IMAGE_SEQUENCE_EXTENSIONS.begin(), IMAGE_SEQUENCE_EXTENSIONS.end(), extension) !=
         IMAGE_SEQUENCE_EXTENSIONS.end();
}

// "%%" as the single "%" it stands for.
std::string unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
  }
  return out;
}

}  // namespace

bool is_numbered_pattern(const std::string& path) {
  return names_image_file(path) && find_pattern(path).begin != std::string::npos;
}

std::string numbered_file(const std::string& pattern, int number) {
  const PatternSpan span = find_pattern(pattern);
  if (span.begin == std::string::npos || !names_image_file(pattern)) return pattern;
  const std::string_view text = pattern;
  return unescaped(text.substr(0, span.begin)) + fmt::format("{:0{}}", number, std::max(span.width, 1)) +
         unescaped(text.substr(span.end));
}

std::optional<std::uintmax_t> output_size(const std::string& path) {
  std::error_code error;
  if (!is_numbered_pattern(path)) {
    const auto size = std::filesystem::file_size(platform::path_from_utf8(path), error);
    if (error) return std::nullopt;
    return size;
  }
  std::optional<std::uintmax_t> total;
  for (int frame = 1;; ++frame) {
    const auto size = std::filesystem::file_size(platform::path_from_utf8(numbered_file(path, frame)), error);
    if (error) break;
    total = total.value_or(0) + size;
  }
  return total;
}

}  // namespace ostrimo

#include "catalogue/output_files.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

namespace ostrimo {
namespace {

struct PatternSpan {
  std::size_t begin = std::string::npos;
  std::size_t end = 0;
  int width = 0;
};

PatternSpan find_pattern(const std::string& path) {
  for (std::size_t i = path.find('%'); i != std::string::npos; i = path.find('%', i + 1)) {
    std::size_t j = i + 1;
    int width = 0;
    while (j < path.size() && path[j] >= '0' && path[j] <= '9') width = width * 10 + (path[j++] - '0');
    if (j < path.size() && path[j] == 'd') return {i, j + 1, width};
  }
  return {};
}

}  // namespace

bool is_numbered_pattern(const std::string& path) { return find_pattern(path).begin != std::string::npos; }

std::string numbered_file(const std::string& pattern, int number) {
  const PatternSpan span = find_pattern(pattern);
  if (span.begin == std::string::npos) return pattern;
  return pattern.substr(0, span.begin) + fmt::format("{:0{}}", number, span.width > 0 ? span.width : 1) + pattern.substr(span.end);
}

std::optional<std::uintmax_t> output_size(const std::string& path) {
  std::error_code error;
  if (!is_numbered_pattern(path)) {
    const auto size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    return size;
  }
  std::optional<std::uintmax_t> total;
  for (int frame = 1;; ++frame) {
    const auto size = std::filesystem::file_size(numbered_file(path, frame), error);
    if (error) break;
    total = total.value_or(0) + size;
  }
  return total;
}

}  // namespace ostrimo

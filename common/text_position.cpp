/*
 * Turns a byte offset into a line and column by counting the newlines before it; an offset past
 * the end counts as the end.
 */
#include "common/text_position.hpp"

#include <algorithm>

namespace ostrimo {

TextPosition position_in(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  const auto line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
  const std::size_t line_start = before.rfind('\n');
  // For offset 4 in "ab\ncd" the newline is at 2, so the column is 4 - 2 = 2.
  const std::size_t column = line_start == std::string_view::npos ? before.size() + 1 : before.size() - line_start;
  return {line, column};
}

}  // namespace ostrimo

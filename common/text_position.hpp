// Where a byte of a text stands, as a person looks for it in an editor.
#pragma once

#include <cstddef>
#include <string_view>

namespace ostrimo {

struct TextPosition {
  std::size_t line = 1;    // from 1
  std::size_t column = 1;  // from 1, in bytes
};

// Line and column of the byte at `offset`; lines end at "\n".
TextPosition position_in(std::string_view text, std::size_t offset);

}  // namespace ostrimo

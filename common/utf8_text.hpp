// UTF-8 text as the window shows and compares it. File names are bytes; these
// helpers make them readable and give them a case-blind order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrimo {

// The text with every byte that is not part of a well-formed UTF-8 sequence (stray
// continuation bytes, overlong forms, surrogates, values beyond U+10FFFF, cut-off
// sequences) replaced by U+FFFD. Well-formed text comes back unchanged.
std::string readable_utf8(const std::string& bytes);

// Lower case of UTF-8 text for ordering names: ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic capitals become small letters; everything else, malformed bytes
// included, stays as it is.
std::string to_lower_text(const std::string& text);

// Byte offset of the first byte of `text` that is not part of a well-formed UTF-8
// sequence, or std::string::npos when the whole text is well formed.
std::size_t first_invalid_utf8(std::string_view text);

// The text as well-formed UTF-8: well-formed sequences stay as they are and every
// other byte is taken as the Latin-1 character of that value (0xE9 becomes "é"), the
// encoding a person's older editor most likely wrote. Nothing is dropped, so the
// mended text can be written back with every character the file held.
std::string utf8_or_latin1(std::string_view text);

}  // namespace ostrimo

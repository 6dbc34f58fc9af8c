// UTF-8 text as the window shows and compares it. File names are bytes; these
// helpers make them readable and give them a case-blind order.
#pragma once

#include <string>

namespace ostrimo {

// The text with every byte that is not part of a well-formed UTF-8 sequence (stray
// continuation bytes, overlong forms, surrogates, values beyond U+10FFFF, cut-off
// sequences) replaced by U+FFFD. Well-formed text comes back unchanged.
std::string readable_utf8(const std::string& bytes);

// Lower case of UTF-8 text for ordering names: ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic capitals become small letters; everything else, malformed bytes
// included, stays as it is.
std::string to_lower_text(const std::string& text);

}  // namespace ostrimo

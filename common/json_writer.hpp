// The text form of the program's JSON files.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace ostrimo {

// The whole document as file text: two-space indentation, one member or element per
// line, ": " between key and value, keys in document order, empty containers as {}
// and [], strings ASCII-only with \u escapes (surrogate pairs beyond U+FFFF; bytes
// that are not UTF-8 become U+FFFD), integers without a fraction, floating-point
// numbers in number_text's shortest round-trip form (1048576.0, 1e+23), and no line
// break after the last character. Non-finite numbers, which JSON cannot hold, are
// written as null. Works without recursion, so any nesting depth is safe.
std::string json_text(const nlohmann::ordered_json& document);

// One string as a JSON string literal, quotes included, escaped as json_text does.
void append_json_string(std::string& out, const std::string& text);

}  // namespace ostrimo

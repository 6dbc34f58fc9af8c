// Reading JSON files that a person may have edited or a crash may have damaged.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace ostrimo {

// Deepest nesting of arrays and objects that parse_json_text accepts. Far beyond
// what the program writes, far below what would exhaust the stack of code that walks
// documents recursively.
inline constexpr int JSON_MAX_DEPTH = 512;

// Parses a whole JSON text (a leading UTF-8 byte order mark is allowed). Fails with
// bad_input and a short reason that names the line and column for text that is not
// JSON: a syntax error, bytes that are not UTF-8, a NUL byte anywhere, the literals
// NaN and Infinity, a number beyond the range of a double (1e400), or nesting deeper
// than JSON_MAX_DEPTH; with other when memory runs out. Whole numbers beyond 64 bits
// become floating-point numbers. Never throws.
Result<nlohmann::ordered_json> parse_json_text(std::string_view text);

}  // namespace ostrimo

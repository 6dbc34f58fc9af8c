#include "common/json_reader.hpp"

#include <exception>

namespace ostrimo {
namespace {

// Nesting depth of the brackets outside strings. Exact for valid JSON; for other text
// the parser rejects it anyway.
bool nesting_exceeds(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::optional<nlohmann::ordered_json> parse_json_text(std::string_view text, std::string* error) {
  if (nesting_exceeds(text, JSON_MAX_DEPTH)) {
    if (error) *error = "nesting deeper than " + std::to_string(JSON_MAX_DEPTH) + " levels";
    return std::nullopt;
  }
  // The parser would take a NUL byte for the end of the text, and so accept a file
  // whose tail was zero-filled by a crash; JSON text never holds one.
  if (text.find('\0') != std::string_view::npos) {
    if (error) *error = "NUL byte in the text";
    return std::nullopt;
  }
  try {
    // The parser itself rejects NaN, Infinity, ill-formed UTF-8 and numbers that
    // overflow a double; it works with its own stack, not recursion.
    return nlohmann::ordered_json::parse(text.begin(), text.end());
  } catch (const std::exception& failure) {
    if (error) *error = failure.what();
    return std::nullopt;
  }
}

}  // namespace ostrimo

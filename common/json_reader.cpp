#include "common/json_reader.hpp"

#include <fmt/format.h>

#include <exception>

#include "common/text_position.hpp"

namespace ostrimo {
namespace {

using json = nlohmann::ordered_json;

// Offset of the first bracket nested deeper than `limit` outside strings. Exact for
// valid JSON; other text the parser rejects anyway.
std::optional<std::size_t> too_deep_at(std::string_view text, int limit) {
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
      if (++depth > limit) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

std::string located(std::string_view text, std::size_t offset, const std::string& what) {
  const TextPosition at = position_in(text, offset);
  return fmt::format("{} at line {}, column {}", what, at.line, at.column);
}

// The library's document builder, keeping the first fault's account. Syntax errors
// name their line and column themselves; other faults, such as a number beyond the
// double range, get the place of the offending token added.
class DocumentReader : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  DocumentReader(json& document, std::string_view text) : json_sax_dom_parser(document, false), text_(text) {}

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& fault) {
    if (fault_.empty()) {
      const bool has_place = std::string_view(fault.what()).find(" at line ") != std::string_view::npos;
      const std::size_t start = position >= token.size() ? position - token.size() : 0;
      fault_ = has_place ? std::string(fault.what()) : located(text_, start, fault.what());
    }
    return json_sax_dom_parser::parse_error(position, token, fault);
  }

  const std::string& fault() const { return fault_; }

 private:
  std::string_view text_;
  std::string fault_;
};

}  // namespace

std::optional<json> parse_json_text(std::string_view text, std::string* error) {
  if (const auto deep = too_deep_at(text, JSON_MAX_DEPTH)) {
    if (error) *error = located(text, *deep, fmt::format("nesting deeper than {} levels", JSON_MAX_DEPTH));
    return std::nullopt;
  }
  // The parser would take a NUL byte for the end of the text, and so accept a file
  // whose tail was zero-filled by a crash; JSON text never holds one.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    if (error) *error = located(text, nul, "NUL byte in the text");
    return std::nullopt;
  }
  try {
    // The parser itself rejects NaN, Infinity, ill-formed UTF-8 and numbers that
    // overflow a double; it works with its own stack, not recursion.
    json document;
    DocumentReader reader(document, text);
    if (json::sax_parse(text.begin(), text.end(), &reader) && !reader.is_errored()) return document;
    if (error) *error = reader.fault().empty() ? "not a JSON text" : reader.fault();
  } catch (const std::exception& failure) {  // exhausted memory
    if (error) *error = failure.what();
  }
  return std::nullopt;
}

}  // namespace ostrimo

#include "common/json_reader.hpp"

#include <fmt/format.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// Builds the document from the parser's events and keeps the first fault's account.
// Syntax errors name their line and column themselves; other faults, such as a number
// beyond the double range, get the place of the offending token added.
class DocumentReader final : public nlohmann::json_sax<json> {
 public:
  DocumentReader(json& document, std::string_view text) : document_(document), text_(text) {}

  bool null() override { return add(nullptr); }
  bool boolean(bool value) override { return add(value); }
  bool number_integer(number_integer_t value) override { return add(value); }
  bool number_unsigned(number_unsigned_t value) override { return add(value); }
  bool number_float(number_float_t value, const string_t& /*token*/) override { return add(value); }
  bool string(string_t& value) override { return add(std::move(value)); }
  bool binary(binary_t& value) override { return add(std::move(value)); }

  bool start_object(std::size_t /*size*/) override {
    open_.push_back(&place(json::object()));
    return true;
  }
  // A repeated key keeps its first place and takes the later value.
  bool key(string_t& name) override {
    member_ = &(*open_.back())[std::move(name)];
    return true;
  }
  bool end_object() override {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t /*size*/) override {
    open_.push_back(&place(json::array()));
    return true;
  }
  bool end_array() override {
    open_.pop_back();
    return true;
  }

  bool parse_error(std::size_t position, const std::string& token, const json::exception& fault) override {
    if (fault_.empty()) {
      const bool has_place = std::string_view(fault.what()).find(" at line ") != std::string_view::npos;
      const std::size_t start = position >= token.size() ? position - token.size() : 0;
      fault_ = has_place ? std::string(fault.what()) : located(text_, start, fault.what());
    }
    return false;
  }

  const std::string& fault() const { return fault_; }

 private:
  template <class Value>
  bool add(Value&& value) {
    place(json(std::forward<Value>(value)));
    return true;
  }

  // Puts a value where the text has it: the whole document, the next element of the
  // innermost open array, or the value of the member just named.
  json& place(json&& value) {
    if (open_.empty()) {
      document_ = std::move(value);
      return document_;
    }
    json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return container.back();
    }
    *member_ = std::move(value);
    return *member_;
  }

  json& document_;
  std::string_view text_;
  std::vector<json*> open_;  // the open arrays and objects, innermost last
  json* member_ = nullptr;   // the member of the innermost object that the next value fills
  std::string fault_;
};

}  // namespace

Result<json> parse_json_text(std::string_view text) {
  if (const auto deep = too_deep_at(text, JSON_MAX_DEPTH)) {
    return failure(Error::of(Error::Kind::bad_input,
                             located(text, *deep, fmt::format("nesting deeper than {} levels", JSON_MAX_DEPTH))));
  }
  // The parser would take a NUL byte for the end of the text, and so accept a file
  // whose tail was zero-filled by a crash; JSON text never holds one.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    return failure(Error::of(Error::Kind::bad_input, located(text, nul, "NUL byte in the text")));
  }
  try {
    // The parser itself rejects NaN, Infinity, ill-formed UTF-8 and numbers that
    // overflow a double; it works with its own stack, not recursion.
    json document;
    DocumentReader reader(document, text);
    if (json::sax_parse(text.begin(), text.end(), &reader) && reader.fault().empty()) return document;
    return failure(Error::of(Error::Kind::bad_input, reader.fault().empty() ? "not a JSON text" : reader.fault()));
  } catch (const std::exception& fault) {  // exhausted memory
    return failure(Error::of(Error::Kind::other, fault.what()));
  }
}

}  // namespace ostrimo

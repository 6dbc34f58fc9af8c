/*
 * Turns a JSON document into indented text by walking it with an explicit stack of open containers
 * instead of recursion. Each turn of the loop in json_text either writes the next member or
 * element of the innermost container or closes that container. The stack's size doubles as the
 * indentation depth, so the order of pushing, popping and starting a line decides the layout.
 */
#include "common/json_writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "common/number_text.hpp"

namespace ostrimo {
namespace {

using json = nlohmann::ordered_json;

// Bytes that stand for themselves inside a JSON string written as ASCII.
constexpr auto PLAIN_BYTES = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 0x7f; ++byte) plain[byte] = byte != '"' && byte != '\\';
  return plain;
}();

// True for an empty string too. The cast matters where char is signed: a byte such as 0xc3 would
// otherwise become a negative index.
bool is_plain_ascii(const std::string& text) {
  for (const char c : text) {
    if (!PLAIN_BYTES[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

template <typename Integer>
void append_integer(std::string& out, Integer value) {
  // The longest 64-bit values, -9223372036854775808 and 18446744073709551615, take 20 characters,
  // so to_chars cannot run out of room and its error code is not looked at.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void append_scalar(std::string& out, const json& value) {
  switch (value.type()) {
    case json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case json::value_t::number_integer:
      append_integer(out, value.get<std::int64_t>());
      break;
    case json::value_t::number_unsigned:
      append_integer(out, value.get<std::uint64_t>());
      break;
    case json::value_t::number_float: {
      const double number = value.get<double>();
      // append_number_text is meant for finite values only, so NaN and the infinities are turned
      // aside first.
      if (std::isfinite(number)) {
        append_number_text(out, number);
      } else {
        out += "null";
      }
      break;
    }
    case json::value_t::string:
      append_json_string(out, value.get_ref<const std::string&>());
      break;
    default:  // null, and kinds that JSON text cannot hold
      out += "null";
  }
}

void append_line_start(std::string& out, std::size_t depth) {
  out += '\n';
  out.append(depth * 2, ' ');
}

// One open container being written: the next member or element to write.
struct Frame {
  // Points into the caller's document, which must stay alive and unchanged while the text is
  // built.
  const json* container;
  std::size_t next;
};

// Writes a scalar or an empty container whole; opens any other container.
void append_value(std::string& out, std::vector<Frame>& open, const json& value) {
  if (!value.is_structured()) return append_scalar(out, value);
  if (value.empty()) {
    out += value.is_object() ? "{}" : "[]";
    return;
  }
  out += value.is_object() ? '{' : '[';
  open.push_back({&value, 0});
}

}  // namespace

void append_json_string(std::string& out, const std::string& text) {
  // Strings with nothing to escape are copied directly, which spares building a temporary json
  // value for them.
  if (is_plain_ascii(text)) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  // The arguments ask for compact output, ASCII escapes, and replacement of invalid UTF-8; with
  // the library's default handler such bytes would throw.
  out += json(text).dump(-1, ' ', true, json::error_handler_t::replace);
}

std::string json_text(const json& document) {
  std::string out;
  std::vector<Frame> open;
  // A scalar or empty document is finished here and leaves the stack empty, so the loop does not
  // run.
  append_value(out, open, document);
  while (!open.empty()) {
    Frame& top = open.back();
    const json& container = *top.container;
    if (top.next == container.size()) {
      // Popping comes before the line start so that the closing bracket lines up with the line
      // that opened its container. For {"a": [1]} the 1 is written at depth 2, then "]" at depth 1
      // and "}" at depth 0.
      open.pop_back();
      append_line_start(out, open.size());
      out += container.is_object() ? '}' : ']';
      continue;
    }
    if (top.next > 0) out += ',';
    append_line_start(out, open.size());
    // Advanced before the value is written, because append_value may push a frame and move the
    // stack's storage.
    const std::size_t index = top.next++;
    if (container.is_object()) {
      // ordered_json keeps its members in a vector of pairs, so stepping to an index takes
      // constant time and follows document order.
      const auto& member = *(container.get_ref<const json::object_t&>().begin() + static_cast<std::ptrdiff_t>(index));
      append_json_string(out, member.first);
      out += ": ";
      append_value(out, open, member.second);  // may grow `open`; `top` is not used after this
    } else {
      append_value(out, open, container.get_ref<const json::array_t&>()[index]);
    }
  }
  return out;
}

}  // namespace ostrimo

#include "common/json_writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace ostrimo {
namespace {

using json = nlohmann::ordered_json;

// Bytes that stand for themselves inside a JSON string written as ASCII.
constexpr auto PLAIN_BYTES = [] {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 0x7f; ++byte) plain[byte] = byte != '"' && byte != '\\';
  return plain;
}();

bool is_plain_ascii(const std::string& text) {
  for (const char c : text) {
    if (!PLAIN_BYTES[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// number_text's form of a finite double, laid out in place: the shortest round-trip
// digits, fixed notation for decimal exponents -4..15, else d.ddde±XX.
void append_float(std::string& out, double value) {
  char text[32];
  const char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  const char* at = text;
  if (*at == '-') out += *at++;
  const char* e = std::find(at, end, 'e');
  char digits[24];
  int count = 0;
  for (const char* c = at; c < e; ++c) {
    if (*c != '.') digits[count++] = *c;
  }
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  if (exponent < -4 || exponent >= 16) {
    out.append(at, end);  // to_chars writes this form already: 1e+16, 2.5e-05
  } else if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits, static_cast<std::size_t>(count));
  } else if (exponent + 1 >= count) {
    out.append(digits, static_cast<std::size_t>(count));
    out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
    out += ".0";
  } else {
    out.append(digits, static_cast<std::size_t>(exponent + 1));
    out += '.';
    out.append(digits + exponent + 1, static_cast<std::size_t>(count - exponent - 1));
  }
}

template <typename Integer>
void append_integer(std::string& out, Integer value) {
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
      if (std::isfinite(number)) {
        append_float(out, number);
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
  if (is_plain_ascii(text)) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  out += json(text).dump(-1, ' ', true, json::error_handler_t::replace);
}

std::string json_text(const json& document) {
  std::string out;
  std::vector<Frame> open;
  append_value(out, open, document);
  while (!open.empty()) {
    Frame& top = open.back();
    const json& container = *top.container;
    if (top.next == container.size()) {
      open.pop_back();
      append_line_start(out, open.size());
      out += container.is_object() ? '}' : ']';
      continue;
    }
    if (top.next > 0) out += ',';
    append_line_start(out, open.size());
    const std::size_t index = top.next++;
    if (container.is_object()) {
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

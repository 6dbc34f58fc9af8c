/*
 * Walks byte strings as UTF-8 to repair, lower-case or check them. The public functions share one
 * kind of loop: next_character decodes at a position and moves it on, and the bytes it passed are
 * then copied, replaced or encoded anew. A malformed byte moves the position by exactly one, so
 * the loops always end and decoding resumes at the very next byte.
 */
#include "common/utf8_text.hpp"

#include <cstdint>

namespace ostrimo {
namespace {

// Lies above 0x10FFFF, the highest value the decoder accepts, so it cannot be mistaken for a
// character.
constexpr char32_t NO_CHARACTER = 0xFFFFFFFF;

// Decodes the well-formed sequence at `at` and advances past it; on a malformed byte
// gives NO_CHARACTER and advances by one byte.
char32_t next_character(std::string_view text, std::size_t& at) {
  // The position must be inside the text, since the lead byte is read unchecked. The cast keeps
  // bytes from 0x80 up from turning negative where char is signed.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // Leads 0xC0 and 0xC1 are not accepted, because they could only begin overlong forms of ASCII.
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++at;
    return NO_CHARACTER;
  }
  // Must come before the loop, which would otherwise read past the end of a sequence cut short.
  if (at + length > text.size()) {
    ++at;
    return NO_CHARACTER;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return NO_CHARACTER;
    }
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  // The lead byte alone cannot rule these out: E0 9F BF decodes to 0x7FF, below the three-byte
  // minimum of 0x800, and F4 90 80 80 to 0x110000.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++at;
    return NO_CHARACTER;
  }
  at += length;
  return value;
}

// Does not check its argument, so callers must pass a real character and never NO_CHARACTER.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t lower_character(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  // In these ranges the small letter stands 0x20 above its capital. 0xD7 is the multiplication
  // sign and 0x3A2 is unassigned, so both are left out.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
      (c >= 0x410 && c <= 0x42F))
    return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  // Latin Extended-A pairs capitals and small letters: even capitals up to U+0137,
  // odd ones from U+0139 to U+0148 and again from U+0179; U+0130 and U+0178 differ.
  if (c == 0x130) return 'i';
  if (c == 0x178) return 0xFF;
  if ((c >= 0x100 && c <= 0x137 && c % 2 == 0) || (c >= 0x139 && c <= 0x148 && c % 2 == 1) ||
      (c >= 0x14A && c <= 0x177 && c % 2 == 0) || (c >= 0x179 && c <= 0x17E && c % 2 == 1))
    return c + 1;
  return c;
}

}  // namespace

std::string readable_utf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t start = at;
    const char32_t c = next_character(bytes, at);
    if (c == NO_CHARACTER) {
      // These bytes encode U+FFFD, so one bad byte becomes three and the result can outgrow the
      // reserved size.
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes, start, at - start);
    }
  }
  return out;
}

std::string to_lower_text(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {  // the common case, without decoding
      out += static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead + 0x20 : lead);
      ++at;
      continue;
    }
    const std::size_t start = at;
    const char32_t c = next_character(text, at);
    if (c == NO_CHARACTER) {
      out.append(text, start, at - start);
    } else {
      append_utf8(out, lower_character(c));
    }
  }
  return out;
}

std::size_t first_invalid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    if (next_character(text, at) == NO_CHARACTER) return start;
  }
  return std::string_view::npos;
}

std::string utf8_or_latin1(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    if (next_character(text, at) == NO_CHARACTER) {
      // Latin-1 values equal the first 256 code points, so the byte serves directly as the
      // character: E9 is written as C3 A9.
      append_utf8(out, static_cast<unsigned char>(text[start]));
    } else {
      out.append(text.substr(start, at - start));
    }
  }
  return out;
}

}  // namespace ostrimo

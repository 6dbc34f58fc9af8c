// Clip values (start, end, duration) as typed: any text. Checks: nothing escapes; the
// text stands as given; a text that reads as a number gives a number whose own text
// form reads back to it, as a whole number or as a real one.
#include <cmath>
#include <cstdint>
#include <string>

#include "common/clip_value.hpp"
#include "common/number_text.hpp"
#include "fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ostrimo::ClipValue;
  using ostrimo::fuzz::check;
  const std::string text = ostrimo::fuzz::as_text(data, size);
  const ClipValue typed(text);
  check(typed.is_text() && !typed.is_number() && !typed.is_absent(), "a typed value of another kind");
  check(typed.text() == text, "a typed value changed its text", text);
  check(typed.present() == !text.empty(), "presence differs from the text's", text);
  check(typed == ClipValue(text), "equal texts give unequal values", text);

  if (const auto number = typed.as_decimal()) {
    double direct = 0.0;
    check(ostrimo::parse_decimal(text, direct) && direct == *number, "as_decimal disagrees with parse_decimal", text);
    if (std::isfinite(*number)) {
      const ClipValue real = ClipValue::real(*number);
      check(real.is_number() && real.as_decimal() == *number, "a real value reads differently", text);
      check(ClipValue(real.text()).as_decimal() == *number, "a real value's text reads back differently", real.text());
      check(real.present() == (*number != 0.0), "a real value's presence differs", text);
    }
  }
  std::int64_t whole = 0;
  if (ostrimo::parse_integer(text, whole)) {
    const ClipValue integer = ClipValue::integer(whole);
    check(integer.text() == ostrimo::integer_text(whole), "a whole value's text differs", text);
    std::int64_t again = 0;
    check(ostrimo::parse_integer(integer.text(), again) && again == whole, "a whole value's text reads back differently",
          integer.text());
    check(typed.as_decimal() == static_cast<double>(whole), "a whole number's text reads as another decimal", text);
  }
  return 0;
}

// The duration probe's output (ffprobe's "format=duration" as one bare value). Checks:
// nothing escapes; a reading is a decimal numeral of the whole output, and the number's
// text form reads back to it.
#include <cmath>
#include <cstdint>
#include <string>

#include "common/number_text.hpp"
#include "conversion/media_tools.hpp"
#include "fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ostrimo::fuzz::check;
  const std::string output = ostrimo::fuzz::as_text(data, size);
  const auto seconds = ostrimo::parse_probe_duration(output);
  double direct = 0.0;
  check(seconds.has_value() == ostrimo::parse_decimal(output, direct), "the probe reader differs from the numeral grammar",
        output);
  if (!seconds) return 0;
  check(output.find("N/A") == std::string::npos, "a duration read from N/A", output);
  if (std::isfinite(*seconds)) {
    const auto again = ostrimo::parse_probe_duration(ostrimo::number_text(*seconds) + "\n");
    check(again == seconds, "a duration written out reads back differently", output);
  }
  return 0;
}

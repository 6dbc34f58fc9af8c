/*
 * Keeps both banners as raw strings and prints the one asked for.
 */
#include "cli/banners.hpp"

#include <fmt/core.h>

namespace ostrimo::cli {

const char* const OCTOPUS_ASCII = R"(
    ___
   /   \     ========================================
  |  o o|      Ostrimo v0.1
   \  ~ /      Universal Media Converter
    |||        Powered by FFmpeg
   / | \      ========================================
  |  |  |
 /   |   \    Your friendly video conversion companion!
|    |    |
 \   |   /
  |  |  |
   \ | /
    \|/
)";

const char* const OCTOPUS_SMALL = R"(
  ___
 / o \  Ostrimo CLI
  \_/
  |||
)";

// Each literal begins and ends with a line break, and the format adds one more, so an empty line
// stands before and after the picture.
void print_octopus(bool small) { fmt::print("{}\n", small ? OCTOPUS_SMALL : OCTOPUS_ASCII); }

}  // namespace ostrimo::cli

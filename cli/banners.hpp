// The two mascot banners.
#pragma once

namespace ostrimo::cli {

extern const char* const OCTOPUS_ASCII;
extern const char* const OCTOPUS_SMALL;

// Prints OCTOPUS_ASCII, or OCTOPUS_SMALL when `small`, on standard output.
void print_octopus(bool small = false);

}  // namespace ostrimo::cli

// The statistics report.
#pragma once

namespace ostrimo::cli {

// Prints the number of recorded conversions and the summary of each format and
// profile. Reads the statistics file; writes nothing.
void show_stats();

}  // namespace ostrimo::cli

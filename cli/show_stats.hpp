// The statistics report.
#pragma once

namespace ostrimo {
class ConversionStats;
}

namespace ostrimo::cli {

// Prints the number of recorded conversions and the summary of each format and
// profile, ordered by key. Reads the statistics file; writes nothing. Entries of a
// hand-edited file are shown as they stand: a key that does not split at "::" into
// exactly two parts is shown whole, and a member that is missing or not a number
// shows as 0. `stats` is the command's store; nullptr in a build without it.
void show_stats(const ConversionStats* stats);

}  // namespace ostrimo::cli

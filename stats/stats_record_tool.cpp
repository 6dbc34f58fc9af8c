// Records conversions into a statistics file from a process of its own:
//   stats_record_tool STATS_FILE INPUT OUTPUT COUNT FORMAT PROFILE
// Each record's duration is its number, 1 to COUNT.
#include <cstdlib>
#include <string>

#include "stats/conversion_stats.hpp"

int main(int argc, char** argv) {
  if (argc != 7) return 2;
  ostrimo::ConversionStats stats{std::string(argv[1])};
  const int count = std::atoi(argv[4]);
  for (int i = 1; i <= count; ++i) stats.record_conversion(argv[2], argv[3], argv[5], argv[6], i);
  return 0;
}

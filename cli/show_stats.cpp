#include "cli/show_stats.hpp"

#include <fmt/core.h>

namespace ostrimo::cli {

void show_stats() { fmt::print("[X] Error: Statistics module not available\n"); }

}  // namespace ostrimo::cli

// The command-line face: parses the options and runs exactly one action.
#pragma once

#include <string>
#include <vector>

namespace ostrimo::cli {

// Runs the command line with the given arguments (program name excluded) and gives
// the exit status: 0, 1, or 2 for a usage error.
int ostrimo_cli_main(const std::vector<std::string>& args);

}  // namespace ostrimo::cli

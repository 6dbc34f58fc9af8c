// The command-line face: parses the options and runs exactly one action.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ostrimo::cli {

// Runs the command line with the given arguments (program name excluded) and gives
// the exit status: 0, 1, or 2 for a usage error. `version_details`, when given, adds
// lines of its own (each ending in a newline) after the version line of --version.
int ostrimo_cli_main(const std::vector<std::string>& args,
                     const std::function<std::string()>& version_details = nullptr);

}  // namespace ostrimo::cli

// A program started so that a test can send it signals as a service manager or a
// closing terminal would, and look at its children. POSIX only.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ostrimo::testing {

// Starts argv[0] (a path) in a process group of its own, so a signal meant for it never
// reaches the test, with standard input from the null device, standard output and
// error into `log`, and `search_path` as its PATH. Gives its process id.
pid_t start_signallable(const std::vector<std::string>& argv, const std::filesystem::path& log,
                        const std::string& search_path);

// The process id of a child of `parent` whose command name is `name`, or 0.
pid_t child_named(pid_t parent, const std::string& name);

// Whether no process has the id any more.
bool process_gone(pid_t pid);

// Waits up to `seconds` for the started program to end; its exit status, or nothing
// when it is still running or a signal ended it.
std::optional<int> wait_for_exit(pid_t pid, double seconds);

}  // namespace ostrimo::testing

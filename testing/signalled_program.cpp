/*
 * Starts a program by fork and exec, finds its children through /proc and polls for its end. The
 * process id from the start is the handle for the rest: it serves as the parent in the child
 * search and as the target of the wait. The wait also reaps the process, so its id counts as
 * existing until then.
 */
#include "testing/signalled_program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

extern "C" char** environ;

namespace ostrimo::testing {

pid_t start_signallable(const std::vector<std::string>& argv, const std::filesystem::path& log,
                        const std::string& search_path) {
  // Everything the child needs is made before the fork: after it only system calls.
  std::vector<std::string> env_text;
  for (char** entry = environ; *entry; ++entry) {
    // rfind at position 0 matches a prefix only, so a variable such as MYPATH stays. The old PATH
    // is left out because a second entry would make the lookup ambiguous.
    if (std::string(*entry).rfind("PATH=", 0) != 0) env_text.emplace_back(*entry);
  }
  env_text.push_back("PATH=" + search_path);
  std::vector<char*> env;
  for (auto& text : env_text) env.push_back(text.data());
  env.push_back(nullptr);
  std::vector<std::string> arg_text = argv;
  std::vector<char*> args;
  for (auto& text : arg_text) args.push_back(text.data());
  args.push_back(nullptr);
  const std::string log_path = log.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    const int out = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::dup2(in, 0);
    ::execve(args[0], args.data(), env.data());
    ::_exit(127);
  }
  return pid;
}

pid_t child_named(pid_t parent, const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string id = entry.path().filename().string();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto open = text.find(" (");
    // The last ") " closes the name, since a name may hold parentheses itself. In "12 (sh) S 7",
    // open is 2 and close is 6, which gives "sh"; the state S and the parent 7 follow.
    const auto close = text.rfind(") ");
    if (open == std::string::npos || close == std::string::npos || text.substr(open + 2, close - open - 2) != name) {
      continue;
    }
    char state = 0;
    int parent_id = 0;
    if (std::sscanf(text.c_str() + close + 2, "%c %d", &state, &parent_id) == 2 && parent_id == parent) {
      return static_cast<pid_t>(std::stol(id));
    }
  }
  return 0;
}

// Signal 0 delivers nothing and only checks the id. An ended but unreaped child still has one, and
// a refusal (EPERM) also means that the process exists.
bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

std::optional<int> wait_for_exit(pid_t pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  pid_t ended = 0;
  // The status is asked for before the clock, so even a wait of 0 seconds checks once.
  while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (ended != pid || !WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace ostrimo::testing

/*
 * Drives a tmux server as a child process per command. The random socket name made in the
 * constructor ties the commands of one object to the same server, which the destructor kills along
 * with the session. A session has to be started before keys are sent or the screen is read.
 */
#include "testing/tmux_terminal.hpp"

#include <chrono>
#include <random>
#include <thread>

#include <fmt/format.h>

namespace ostrimo::testing {

TmuxTerminal::TmuxTerminal() : socket_(fmt::format("ostrimo-test-{:08x}", std::random_device{}())) {}

TmuxTerminal::~TmuxTerminal() { tmux({"kill-server"}); }

bool TmuxTerminal::available() {
  platform::ChildOptions options;
  options.stdout_mode = platform::Stream::discard;
  options.stderr_mode = platform::Stream::discard;
  return platform::run({"tmux", "-V"}, options).succeeded();
}

bool TmuxTerminal::start(const std::string& command, int columns, int lines) {
  return tmux({"new-session", "-d", "-s", "t", "-x", std::to_string(columns), "-y", std::to_string(lines), command})
      .succeeded();
}

std::string TmuxTerminal::screen(bool with_escapes) {
  std::vector<std::string> args = {"capture-pane", "-p", "-S", "-", "-t", "t"};
  // Position 2 is just after "-p", so the flag stays among the options of capture-pane.
  if (with_escapes) args.insert(args.begin() + 2, "-e");
  return tmux(args).out;
}

bool TmuxTerminal::wait_for(const std::string& text, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    // The capture holds colour escapes, so `text` must not span a change of colour.
    if (screen().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

void TmuxTerminal::send_keys(const std::string& keys) { tmux({"send-keys", "-t", "t", keys}); }

platform::RunResult TmuxTerminal::tmux(std::vector<std::string> args) {
  // These are options of tmux itself and must precede the command; /dev/null keeps the user's own
  // configuration out.
  args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
  platform::ChildOptions options;
  options.stdout_mode = platform::Stream::capture;
  options.stderr_mode = platform::Stream::capture;
  options.null_stdin = true;
  return platform::run(args, options);
}

std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  // A quote can't stand inside single quotes, so it closes them, adds an escaped quote and reopens
  // them: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace ostrimo::testing

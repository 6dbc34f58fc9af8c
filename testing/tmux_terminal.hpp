#pragma once
// A real terminal for tests: a tmux server of its own (its own socket, so parallel
// tests never race over one server) with one detached session named "t".
#include <string>
#include <vector>

#include "platform/child_process.hpp"

namespace ostrimo::testing {

class TmuxTerminal {
 public:
  TmuxTerminal();
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  // Whether tmux can be run at all.
  static bool available();

  // Starts `command` (run by tmux's shell) in a terminal of columns x lines; false when
  // tmux refused.
  bool start(const std::string& command, int columns, int lines);

  // Everything the pane shows, scrolled-off lines included; with colour escapes when asked.
  std::string screen(bool with_escapes = true);

  // Waits until the pane shows `text`; false after `seconds`.
  bool wait_for(const std::string& text, int seconds = 30);

  // Types keys as tmux names them ("y", "Enter", "C-c").
  void send_keys(const std::string& keys);

  // Runs one tmux command against this terminal's server.
  platform::RunResult tmux(std::vector<std::string> args);

 private:
  std::string socket_;
};

// `text` quoted for the POSIX shell that tmux runs commands with.
std::string shell_quoted(const std::string& text);

}  // namespace ostrimo::testing

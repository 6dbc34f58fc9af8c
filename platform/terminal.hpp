// The terminal behind standard input and output.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/cancel_token.hpp"

namespace ostrimo::platform {

struct TerminalSize {
  int columns = 0;
  int lines = 0;
};

// Start-up of every program: standard input, output and error carry bytes unchanged
// (Windows would otherwise turn "\n" into "\r\n" in pipes and files). Call first in main.
void use_binary_standard_streams();

bool stdout_is_terminal();
bool stdin_is_terminal();

// One line typed on standard input, without its line end. Nothing at the end of input,
// on a read error, or when `cancel` is cancelled (Ctrl+C, see interrupt.hpp) while it
// waits: the wait never outlasts the user's wish to stop.
std::optional<std::string> read_input_line(const CancelToken& cancel);

// Columns and lines of the terminal on standard output; nothing when it has none.
std::optional<TerminalSize> terminal_size();

// Whether standard output's character set can show U+2591 ("░"). Decided from the
// locale's character set; writes nothing.
bool stdout_can_encode_shades();

// Prepares standard output for ANSI colour escapes and says whether to use them:
// on Windows it switches the console to virtual-terminal processing; elsewhere it is
// true exactly when standard output is a terminal.
bool enable_ansi_colors();

// Flushes the C library's standard output, then writes the bytes to standard output in as few system
// calls as possible, so a frame is never interleaved with other output.
void write_stdout(std::string_view bytes);

}  // namespace ostrimo::platform

#include "platform/terminal.hpp"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

namespace ostrimo::platform {

void use_binary_standard_streams() {}  // POSIX streams never translate line ends

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool stdin_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

std::optional<std::string> read_input_line(const CancelToken& cancel) {
  std::string line;
  for (;;) {
    if (cancel.cancelled()) return std::nullopt;
    // The token's wake-up ends the wait; without one, short waits look at its flag.
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {static_cast<int>(cancel.wake_handle()), POLLIN, 0}};
    const int ready = ::poll(fds, 2, fds[1].fd >= 0 ? -1 : 100);
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready <= 0 || fds[0].revents == 0) continue;
    char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return line.empty() ? std::nullopt : std::optional<std::string>(line);
    if (c == '\n') return line;
    if (c != '\r') line += c;
  }
}

std::optional<TerminalSize> terminal_size() {
  winsize size = {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return std::nullopt;
  }
  return TerminalSize{size.ws_col, size.ws_row};
}

namespace {

// The locale the C library would take for LC_CTYPE, by the usual precedence.
std::string ctype_locale_name() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "C";
}

std::string normalised_codeset(std::string codeset) {
  std::string out;
  for (char c : codeset) {
    if (c != '-' && c != '_') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Loads the locale to ask for its character set: costs a millisecond of file reads,
// so only for names that do not say their character set themselves.
std::string codeset_from_locale_files() {
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_CTYPE, "");
  std::string codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, saved.c_str());
  return codeset;
}

}  // namespace

bool stdout_can_encode_shades() {
  // Only UTF-8 among the character sets of these systems carries the shade blocks.
  const std::string name = ctype_locale_name();
  if (name == "C" || name == "POSIX") return false;
  const auto dot = name.find('.');
  std::string codeset = dot == std::string::npos ? codeset_from_locale_files() : name.substr(dot + 1);
  if (const auto at = codeset.find('@'); at != std::string::npos) codeset.resize(at);
  return normalised_codeset(codeset) == "utf8";
}

bool enable_ansi_colors() { return stdout_is_terminal(); }

void write_stdout(std::string_view bytes) {
  std::fflush(stdout);
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace ostrimo::platform

#include "platform/terminal.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32_text.hpp"

namespace ostrimo::platform {
namespace {

bool is_console(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

UINT original_output_code_page = 0;

void restore_output_code_page() {
  if (original_output_code_page != 0) SetConsoleOutputCP(original_output_code_page);
}

// One UTF-8 byte sequence from a pipe or file, one byte at a time so that nothing
// beyond the line is taken from the stream.
std::optional<std::string> read_piped_line(HANDLE input, const CancelToken& cancel) {
  std::string line;
  const bool is_pipe = GetFileType(input) == FILE_TYPE_PIPE;
  for (;;) {
    if (cancel.cancelled()) return std::nullopt;
    if (is_pipe) {
      DWORD available = 0;
      if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) {
        return line.empty() ? std::nullopt : std::optional<std::string>(line);  // writer gone: end of input
      }
      if (available == 0) {  // pipes have no wait that the token could end; look again soon
        if (HANDLE wake = reinterpret_cast<HANDLE>(cancel.wake_handle()); cancel.wake_handle() != -1) {
          WaitForSingleObject(wake, 20);
        } else {
          Sleep(20);
        }
        continue;
      }
    }
    char c = 0;
    DWORD got = 0;
    if (!ReadFile(input, &c, 1, &got, nullptr) || got == 0) {
      return line.empty() ? std::nullopt : std::optional<std::string>(line);
    }
    if (c == '\n') return line;
    if (c != '\r') line += c;
  }
}

// One line typed at the console. A Ctrl+C while ReadConsoleW waits ends the read
// early with nothing, after the interrupt handler has cancelled the token.
std::optional<std::string> read_console_line(HANDLE input, const CancelToken& cancel) {
  std::wstring line;
  for (;;) {
    if (cancel.cancelled()) return std::nullopt;
    wchar_t buffer[256];
    DWORD got = 0;
    if (!ReadConsoleW(input, buffer, 256, &got, nullptr)) {
      if (GetLastError() == ERROR_OPERATION_ABORTED) continue;  // the token says whether to stop
      return std::nullopt;
    }
    if (got == 0) {
      if (cancel.cancelled()) return std::nullopt;
      Sleep(10);  // the interrupt's handler runs on its own thread; let it set the token
      if (cancel.cancelled()) return std::nullopt;
      return line.empty() ? std::nullopt : std::optional<std::string>(win32::utf8(line));
    }
    line.append(buffer, got);
    if (const auto end = line.find(L'\n'); end != std::wstring::npos) {
      line.resize(end);
      if (!line.empty() && line.back() == L'\r') line.pop_back();
      return win32::utf8(line);
    }
  }
}

}  // namespace

void use_binary_standard_streams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The program's text is UTF-8; a console shows it as such only in that code page.
  if (is_console(STD_OUTPUT_HANDLE) && GetConsoleOutputCP() != CP_UTF8) {
    original_output_code_page = GetConsoleOutputCP();
    if (SetConsoleOutputCP(CP_UTF8)) std::atexit(restore_output_code_page);
  }
}

bool stdout_is_terminal() { return is_console(STD_OUTPUT_HANDLE); }

bool stdin_is_terminal() { return is_console(STD_INPUT_HANDLE); }

std::optional<std::string> read_input_line(const CancelToken& cancel) {
  std::fflush(stdout);
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return std::nullopt;
  return stdin_is_terminal() ? read_console_line(input, cancel) : read_piped_line(input, cancel);
}

std::optional<TerminalSize> terminal_size() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return std::nullopt;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int lines = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns <= 0 || lines <= 0) return std::nullopt;
  return TerminalSize{columns, lines};
}

// Text reaches a console through WriteConsoleW and anything else as UTF-8 bytes:
// either carries the shade blocks.
bool stdout_can_encode_shades() { return true; }

bool enable_ansi_colors() {
  // Processed output, wrap at the end of a line and virtual-terminal processing. The
  // console functions are always there; whether this console took the mode is not
  // looked at.
  SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE),
                 ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  return true;
}

void write_stdout(std::string_view bytes) {
  std::fflush(stdout);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
  if (stdout_is_terminal()) {
    // As UTF-16, so the console shows the text whatever its code page.
    std::wstring text = win32::wide(bytes);
    std::wstring_view rest = text;
    while (!rest.empty()) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
      if (!WriteConsoleW(output, rest.data(), chunk, &written, nullptr) || written == 0) return;
      rest.remove_prefix(written);
    }
    return;
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    if (!WriteFile(output, bytes.data(), chunk, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

}  // namespace ostrimo::platform

#include "platform/child_process.hpp"

#include <windows.h>

#include <atomic>
#include <string>
#include <utility>

#include "platform/child_wait_policy.hpp"
#include "platform/win32_text.hpp"

namespace ostrimo::platform {
namespace {

using win32::Handle;

Failure<Error> start_error_from(DWORD error) { return failure(win32::system_error(error)); }

// One argument as CommandLineToArgvW and the C runtime read it back: quoted when it
// is empty or holds a blank or a quote; backslashes are doubled only before a quote.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');  // before the closing quote
  line += L'"';
}

std::wstring command_line(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const auto& arg : argv) {
    if (!line.empty()) line += L' ';
    append_quoted(line, win32::wide(arg));
  }
  return line;
}

bool is_file(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::wstring> split(const std::wstring& list, wchar_t separator) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  for (;;) {
    const auto end = list.find(separator, start);
    parts.push_back(list.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) return parts;
    start = end + 1;
  }
}

// `base` as it is when it names a file, else with the first extension of PATHEXT that
// makes it one ("ffmpeg" finds "ffmpeg.exe").
std::wstring with_program_extension(const std::wstring& base) {
  if (is_file(base)) return base;
  std::wstring extensions = win32::environment(L"PATHEXT");
  if (extensions.empty()) extensions = L".COM;.EXE;.BAT;.CMD";
  for (const auto& extension : split(extensions, L';')) {
    if (!extension.empty() && is_file(base + extension)) return base + extension;
  }
  return {};
}

// The program file for argv[0]: a name with a separator is taken as a path; a bare
// name is looked for in the folders of PATH in order (an empty entry is the working
// folder), as posix_spawnp looks, never in the program's own folder first as
// CreateProcessW would. Empty when there is none.
std::wstring find_program(const std::wstring& name) {
  if (name.find_first_of(L"\\/:") != std::wstring::npos) return with_program_extension(name);
  for (auto folder : split(win32::environment(L"PATH"), L';')) {
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') folder = folder.substr(1, folder.size() - 2);
    if (folder.empty()) folder = L".";
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    if (auto found = with_program_extension(folder + name); !found.empty()) return found;
  }
  return {};
}

SECURITY_ATTRIBUTES inheritable() {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.bInheritHandle = TRUE;
  return attributes;
}

// A pipe whose end in our process reads with overlapped I/O, so a read can wait
// together with a cancellation and a deadline; the child's end is inheritable and
// written to plainly. Anonymous pipes have no overlapped reads, hence a named one.
bool make_output_pipe(Handle& ours, Handle& childs) {
  static std::atomic<unsigned> counter{0};
  const std::wstring name = L"\\\\.\\pipe\\ostrimo-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(counter++) + L"-" + std::to_wstring(GetTickCount64());
  ours.reset(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                              PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536, 65536, 0, nullptr));
  if (!ours.valid()) return false;
  SECURITY_ATTRIBUTES attributes = inheritable();
  childs.reset(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &attributes, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return childs.valid();
}

Handle null_device(DWORD access) {
  SECURITY_ATTRIBUTES attributes = inheritable();
  return Handle(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
}

// An inheritable copy of one of our standard handles, or the null device when we have
// none (a program started without a console).
Handle inherited_copy(DWORD which, DWORD null_access) {
  HANDLE ours = GetStdHandle(which);
  HANDLE copy = nullptr;
  if (ours && ours != INVALID_HANDLE_VALUE &&
      DuplicateHandle(GetCurrentProcess(), ours, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return Handle(copy);
  }
  return null_device(null_access);
}

}  // namespace

// Named, not anonymous: ChildProcess::Handles holds PipeReaders, and a class with
// external linkage may not hold a type that has none.
namespace child_pipes {

// Reads of one overlapped pipe end: at most one read outstanding, its completion
// signalled on `event`.
struct PipeReader {
  Handle pipe;
  Handle event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OVERLAPPED overlapped{};
  char buffer[65536];
  bool pending = false;
  bool ended = false;

  bool open() const { return pipe.valid() && !ended; }

  // Starts a read unless one is outstanding; false when the pipe has ended.
  bool begin() {
    if (pending) return true;
    if (!open()) return false;
    overlapped = {};
    overlapped.hEvent = event.get();
    ResetEvent(event.get());
    if (ReadFile(pipe.get(), buffer, sizeof buffer, nullptr, &overlapped) || GetLastError() == ERROR_IO_PENDING) {
      pending = true;
      return true;
    }
    ended = true;  // ERROR_BROKEN_PIPE: the child closed its end
    return false;
  }

  // Collects a finished read into `into`; false when the pipe ended instead.
  bool finish(std::string& into) {
    DWORD got = 0;
    pending = false;
    if (!GetOverlappedResult(pipe.get(), &overlapped, &got, FALSE)) {
      ended = true;
      return false;
    }
    into.append(buffer, got);
    return true;
  }

  void close() {
    if (pending) {
      DWORD ignored = 0;
      CancelIoEx(pipe.get(), &overlapped);
      GetOverlappedResult(pipe.get(), &overlapped, &ignored, TRUE);  // the buffer must outlive the read
      pending = false;
    }
    pipe.reset();
    ended = true;
  }

  ~PipeReader() { close(); }
};

}  // namespace child_pipes

using child_pipes::PipeReader;

struct ChildProcess::Handles {
  Handle process;
  DWORD process_id = 0;
  bool own_group = false;
  PipeReader lines;
  PipeReader out;  // capture pipes
  PipeReader err;
  Handle quit_input;  // our end of the child's standard input, for the quit key
  ChildWaitPolicy policy;

  static DWORD wait_time(int timeout_ms) { return timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms); }

  // Milliseconds left until the time limit, INFINITE when there is none (or it has
  // passed: then the child has just been ended).
  DWORD milliseconds_to_deadline() {
    if (!process.valid()) return INFINITE;
    const auto deadline = policy.to_deadline();
    if (deadline.kill) TerminateProcess(process.get(), 1);
    return wait_time(deadline.timeout_ms);
  }

  void interrupt() {
    if (!process.valid() || policy.interrupted()) return;
    send_interrupt();
    policy.note_interrupt();
  }

  void send_interrupt() {
    // ffmpeg stops cleanly on the key "q" read from a piped standard input, and on a
    // Ctrl+Break when it shares our console.
    if (quit_input.valid()) {
      DWORD written = 0;
      WriteFile(quit_input.get(), "q", 1, &written, nullptr);
    }
    if (own_group) GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process_id);
  }

  // Waits for `event`, handling `cancel`; false when the child was killed after the
  // grace time instead.
  bool wait_for(HANDLE event, const CancelToken* cancel) {
    for (;;) {
      HANDLE events[2] = {event, nullptr};
      DWORD count = 1;
      HANDLE wake = nullptr;
      DWORD timeout = INFINITE;
      if (!next_wait(cancel, wake, timeout)) return false;
      if (wake) events[count++] = wake;
      const DWORD ready = WaitForMultipleObjects(count, events, FALSE, timeout);
      if (ready == WAIT_OBJECT_0) return true;
      if (ready == WAIT_FAILED) return true;  // let the caller's next call report it
    }
  }

  // Before each wait: does what the policy says (interrupt, end the child; false once
  // it was ended after the grace time) and gives the wait's time-out and the token's
  // wake-up event (nullptr when there is none to watch).
  bool next_wait(const CancelToken* cancel, HANDLE& wake, DWORD& timeout) {
    const bool has_handle = cancel && cancel->wake_handle() != -1;
    const WaitStep step = policy.next(cancel, has_handle);
    if (step.interrupt && process.valid()) send_interrupt();
    if (step.kill && process.valid()) TerminateProcess(process.get(), 1);
    if (step.stop_waiting) return false;
    wake = step.watch_token ? reinterpret_cast<HANDLE>(cancel->wake_handle()) : nullptr;
    timeout = wait_time(step.timeout_ms);
    return true;
  }

  // Reads both capture pipes to their ends together, so a child filling one while we
  // wait on the other never blocks.
  void drain_captures(std::string& out_text, std::string& err_text, const CancelToken* cancel) {
    for (;;) {
      HANDLE events[3];
      PipeReader* readers[2];
      DWORD count = 0;
      for (PipeReader* reader : {&out, &err}) {
        if (reader->begin()) {
          events[count] = reader->event.get();
          readers[count++] = reader;
        }
      }
      if (count == 0) return;
      HANDLE wake = nullptr;
      DWORD timeout = INFINITE;
      if (!next_wait(cancel, wake, timeout)) return;
      const DWORD watched = count + (wake ? 1 : 0);
      if (wake) events[count] = wake;
      const DWORD ready = WaitForMultipleObjects(watched, events, FALSE, timeout);
      if (ready == WAIT_TIMEOUT) continue;  // the time limit or the grace time: the next round acts
      if (ready == WAIT_OBJECT_0 + count && wake) continue;  // cancelled: the next round interrupts
      if (ready >= WAIT_OBJECT_0 + count) return;
      PipeReader* reader = readers[ready - WAIT_OBJECT_0];
      reader->finish(reader == &out ? out_text : err_text);
    }
  }

  void close_pipes() {
    lines.close();
    out.close();
    err.close();
    quit_input.reset();
  }
};

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess() {
  if (running()) {
    handles_->close_pipes();
    wait();
  }
}

bool ChildProcess::running() const { return handles_ && handles_->process.valid(); }

bool ChildProcess::timed_out() const { return handles_ && handles_->policy.timed_out(); }

Result<void> ChildProcess::start(const std::vector<std::string>& argv, const ChildOptions& options) {
  if (argv.empty()) return failure(Error::of(Error::Kind::not_found, "empty argument list"));
  const std::wstring program = find_program(win32::wide(argv[0]));
  if (program.empty()) return start_error_from(ERROR_FILE_NOT_FOUND);

  auto handles = std::make_unique<Handles>();
  Handle child_in, child_out, child_err;
  // Gives the child's end of one output stream; false when a pipe cannot be made.
  auto plan = [&](Stream mode, DWORD which, PipeReader& capture, Handle& child_end) {
    switch (mode) {
      case Stream::inherit:
        child_end = inherited_copy(which, GENERIC_WRITE);
        return true;
      case Stream::discard:
        child_end = null_device(GENERIC_WRITE);
        return true;
      case Stream::capture:
        return make_output_pipe(capture.pipe, child_end);
      case Stream::lines:
        return make_output_pipe(handles->lines.pipe, child_end);
    }
    return false;
  };
  if (!plan(options.stdout_mode, STD_OUTPUT_HANDLE, handles->out, child_out)) return start_error_from(GetLastError());
  if (!options.merge_stderr_into_stdout &&
      !plan(options.stderr_mode, STD_ERROR_HANDLE, handles->err, child_err)) {
    return start_error_from(GetLastError());
  }
  if (options.null_stdin && options.own_process_group) {
    // A child we may have to stop gets an empty pipe instead of the null device, so
    // interrupt() can hand it the quit key.
    SECURITY_ATTRIBUTES attributes = inheritable();
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &attributes, 0)) return start_error_from(GetLastError());
    child_in.reset(read_end);
    handles->quit_input.reset(write_end);
    SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
  } else if (options.null_stdin) {
    child_in = null_device(GENERIC_READ);
  } else {
    child_in = inherited_copy(STD_INPUT_HANDLE, GENERIC_READ);
  }
  HANDLE child_error = options.merge_stderr_into_stdout ? child_out.get() : child_err.get();

  // Only these handles reach the child, whatever other threads start meanwhile.
  HANDLE inherited[3];
  DWORD inherited_count = 0;
  for (HANDLE handle : {child_in.get(), child_out.get(), child_error}) {
    bool seen = false;
    for (DWORD i = 0; i < inherited_count; ++i) seen = seen || inherited[i] == handle;
    if (!seen && handle && handle != INVALID_HANDLE_VALUE) inherited[inherited_count++] = handle;
  }
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::string list_memory(list_size, '\0');
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &list_size)) return start_error_from(GetLastError());
  UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, inherited_count * sizeof(HANDLE),
                            nullptr, nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = child_in.get();
  startup.StartupInfo.hStdOutput = child_out.get();
  startup.StartupInfo.hStdError = child_error;
  startup.lpAttributeList = list;
  DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT;
  if (options.hide_console) flags |= CREATE_NO_WINDOW;
  if (options.own_process_group) flags |= CREATE_NEW_PROCESS_GROUP;
  std::wstring line = command_line(argv);
  const std::wstring folder = win32::wide(options.working_directory);
  PROCESS_INFORMATION started{};
  const BOOL ok = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                 folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &started);
  const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  DeleteProcThreadAttributeList(list);
  if (!ok) return start_error_from(error == ERROR_DIRECTORY ? ERROR_PATH_NOT_FOUND : error);
  CloseHandle(started.hThread);

  if (running()) wait();
  handles->process.reset(started.hProcess);
  handles->process_id = started.dwProcessId;
  handles->own_group = options.own_process_group;
  handles->policy = ChildWaitPolicy(options, ChildWaitPolicy::Clock::now());
  handles_ = std::move(handles);
  status_ = -1;
  last_line_end_ = 0;
  line_buffer_.clear();
  line_pos_ = 0;
  skip_lf_ = line_eof_ = false;
  return {};  // the child's ends close here, so our reads see its end
}

void ChildProcess::interrupt() {
  if (handles_) handles_->interrupt();
}

bool ChildProcess::read_more(std::string& into, const CancelToken* cancel) {
  if (!handles_) return false;
  PipeReader& lines = handles_->lines;
  for (;;) {
    if (!lines.begin()) return false;
    if (!handles_->wait_for(lines.event.get(), cancel)) {
      lines.close();
      return false;
    }
    if (!lines.finish(into)) return false;
    if (!into.empty()) return true;
  }
}

int ChildProcess::wait(const CancelToken* cancel) {
  if (!running()) return status_;
  Handles& child = *handles_;
  child.lines.close();  // a child still writing lines nobody reads must not block us
  child.drain_captures(out_, err_, cancel);
  if (!cancel) {
    // No captured stream told us that the child ended: watch it up to the time limit.
    for (DWORD left; (left = child.milliseconds_to_deadline()) != INFINITE;) {
      if (WaitForSingleObject(child.process.get(), left) != WAIT_TIMEOUT) break;
    }
  }
  child.wait_for(child.process.get(), cancel);
  WaitForSingleObject(child.process.get(), INFINITE);
  DWORD code = 0;
  status_ = GetExitCodeProcess(child.process.get(), &code) ? static_cast<int>(code) : -1;
  child.quit_input.reset();
  child.process.reset();
  return status_;
}

}  // namespace ostrimo::platform

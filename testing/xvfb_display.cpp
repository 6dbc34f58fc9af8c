#include "testing/xvfb_display.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

extern char** environ;

namespace ostrimo::testing {
namespace {

void put_field(std::string& out, const std::string& bytes) {
  out += static_cast<char>(bytes.size() >> 8);
  out += static_cast<char>(bytes.size() & 0xff);
  out += bytes;
}

// An Xauthority file with one MIT-MAGIC-COOKIE-1 entry for any host and any display
// number (family "wild", empty address and number), which Xlib takes for our display.
void write_auth_file(const std::filesystem::path& file) {
  std::random_device random;
  std::string cookie;
  for (int i = 0; i < 16; ++i) cookie += static_cast<char>(random() & 0xff);
  std::string entry = "\xff\xff";
  put_field(entry, "");
  put_field(entry, "");
  put_field(entry, "MIT-MAGIC-COOKIE-1");
  put_field(entry, cookie);
  std::ofstream(file, std::ios::binary) << entry;
}

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height, int dpi) {
  std::random_device random;
  auth_file_ = std::filesystem::temp_directory_path() / fmt::format("ostrimo-xauth-{}-{:08x}", ::getpid(), random());
  write_auth_file(auth_file_);

  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(fds[1]), "-auth", auth_file_.string(),
                                "-nolisten", "tcp", "-screen", "0", fmt::format("{}x{}x24", width, height)};
  if (dpi > 0) args.insert(args.end(), {"-dpi", std::to_string(dpi)});
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // None of the test's own streams: a test that dies must not leave its output pipe open
  // in a server that outlives it, or the test runner waits for that pipe until its timeout.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (failed) {
    ::close(fds[0]);
    throw std::runtime_error("cannot start Xvfb (install the xvfb package)");
  }
  pid_ = pid;
  // Xvfb writes the display number, then a line feed, once it accepts clients.
  std::string number;
  char c = 0;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  name_ = ":" + number;
  ::setenv("DISPLAY", name_.c_str(), 1);
  ::setenv("XAUTHORITY", auth_file_.c_str(), 1);
}

XvfbDisplay::~XvfbDisplay() {
  if (pid_ > 0) {
    ::kill(static_cast<pid_t>(pid_), SIGTERM);
    int status = 0;
    ::waitpid(static_cast<pid_t>(pid_), &status, 0);
  }
  std::error_code ignored;
  std::filesystem::remove(auth_file_, ignored);
}

}  // namespace ostrimo::testing

// A child process for the platform tests that behaves the same on every system, where
// the POSIX tests use the shell and its tools (printf, head, pwd):
//   child_stand_in args A B ...          writes "A|B|...|" to standard output
//   child_stand_in write TEXT            writes TEXT to standard output, bytes unchanged
//   child_stand_in fill OUT ERR STATUS   writes OUT zero bytes to standard output, then
//                                        ERR to standard error, and exits with STATUS
//   child_stand_in pwd                   writes the working folder and a line feed
//   child_stand_in hang TEXT             writes TEXT, then sleeps a minute (exit 1)
//   child_stand_in wait-for-quit         reads standard input until "q", then writes
//                                        "quit" and exits with status 0; at the end of
//                                        its input it waits a minute to be stopped
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal.hpp"
#include "platform/utf8_path.hpp"

namespace {

void write(std::FILE* stream, const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
  ostrimo::platform::use_binary_standard_streams();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return 2;
  const std::string& mode = args[0];
  if (mode == "args") {
    std::string out;
    for (std::size_t i = 1; i < args.size(); ++i) out += args[i] + "|";
    write(stdout, out);
  } else if (mode == "write" && args.size() == 2) {
    write(stdout, args[1]);
  } else if (mode == "fill" && args.size() == 4) {
    write(stdout, std::string(std::strtoul(args[1].c_str(), nullptr, 10), '\0'));
    write(stderr, std::string(std::strtoul(args[2].c_str(), nullptr, 10), '\0'));
    return std::atoi(args[3].c_str());
  } else if (mode == "hang" && args.size() == 2) {
    write(stdout, args[1]);
    std::this_thread::sleep_for(std::chrono::minutes(1));
    return 1;
  } else if (mode == "pwd") {
    write(stdout, ostrimo::platform::path_to_utf8(std::filesystem::current_path()) + "\n");
  } else if (mode == "wait-for-quit") {
    int c = std::getchar();
    while (c != EOF && c != 'q') c = std::getchar();
    if (c == EOF) {
      std::this_thread::sleep_for(std::chrono::minutes(1));
      return 1;
    }
    write(stdout, "quit");
  } else {
    return 2;
  }
  return 0;
}

/*
 * Prints a message and aborts when a fuzz target's condition fails, turns raw input into text or
 * words, and keeps scratch files for code that reads by path. The first scratch_path call makes
 * one folder; later calls join names to that folder, which its static object removes at normal
 * exit. write_file and the making of the folder report their own failures through check.
 */
#include "fuzz/fuzz_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace ostrimo::fuzz {
namespace {

namespace fs = std::filesystem;

// The scratch folder, in the RAM-backed /dev/shm when there is one: the targets that
// read files do so on every input.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    // mkdtemp writes the chosen name over the six X characters in place, so it needs a writable
    // string.
    std::string pattern = (base / "ostrimo-fuzz-XXXXXX").string();
    check(mkdtemp(pattern.data()) != nullptr, "cannot make a scratch folder", pattern);
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

void check(bool holds, std::string_view what, std::string_view detail) {
  if (holds) return;
  std::fprintf(stderr, "check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

std::string as_text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> as_words(std::string_view text) {
  std::vector<std::string> words;
  if (text.empty()) return words;
  std::size_t begin = 0;
  // The piece after the last NUL is a word even when it is empty: a, NUL, NUL, b gives "a", "" and
  // "b".
  while (true) {
    const std::size_t end = text.find('\0', begin);
    words.emplace_back(text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  return words;
}

std::string scratch_path(std::string_view name) {
  static ScratchFolder folder;
  return (folder.path() / name).string();
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then still shows in the stream's state.
  out.close();
  check(static_cast<bool>(out), "cannot write a scratch file", path);
}

void remove_file(const std::string& path) {
  std::error_code error;
  fs::remove(path, error);
}

}  // namespace ostrimo::fuzz

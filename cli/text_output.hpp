// Where a command-line operation writes its lines: standard output as it goes, or a
// buffer that its owner prints whole later (a batch job running beside others).
#pragma once

#include <fmt/format.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

namespace ostrimo::cli {

class TextOutput {
 public:
  // Standard output.
  TextOutput() = default;
  // The end of `buffer`, which must outlive this object.
  explicit TextOutput(std::string& buffer) : buffer_(&buffer) {}

  template <typename... T>
  void print(fmt::format_string<T...> format, T&&... args) {
    if (buffer_) {
      fmt::format_to(std::back_inserter(*buffer_), format, std::forward<T>(args)...);
    } else {
      fmt::print(format, std::forward<T>(args)...);
    }
  }

  // Pushes standard output's pending lines out (before a child writes or a wait).
  void flush() const {
    if (!buffer_) std::fflush(stdout);
  }

 private:
  std::string* buffer_ = nullptr;
};

}  // namespace ostrimo::cli

// What the fuzz targets share: a check that stops the run with a message, the input as
// text or as command-line words, and files of this process to hand to readers that take
// a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrimo::fuzz {

// Stops the run (libFuzzer reports it as a crash and keeps the input) when `holds` is false.
void check(bool holds, std::string_view what, std::string_view detail = {});

std::string as_text(const std::uint8_t* data, std::size_t size);

// The input cut at NUL bytes into words, as a command line reaches main.
std::vector<std::string> as_words(std::string_view text);

// A path inside a folder of this process (made once, removed at exit) for readers that
// read a file by name. The same name gives the same path.
std::string scratch_path(std::string_view name);

// Replaces the file at `path` with `bytes`.
void write_file(const std::string& path, std::string_view bytes);

// Removes the file if it is there.
void remove_file(const std::string& path);

}  // namespace ostrimo::fuzz

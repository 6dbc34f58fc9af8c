// Paths made from the program's text, which is UTF-8 everywhere, and back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ostrimo::platform {

// The path named by UTF-8 text. Every path built from a string goes through here: on
// Windows a plain std::string would be read in the C library's code page instead.
// Bytes that are not UTF-8 pass through unchanged on POSIX systems.
std::filesystem::path path_from_utf8(std::string_view text);

// The path as UTF-8 text in this system's one written form: on Windows with
// backslashes (drive letters and \\server\share kept), elsewhere unchanged.
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace ostrimo::platform

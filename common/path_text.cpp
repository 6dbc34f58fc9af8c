/*
 * Takes paths apart and puts them together purely as text; path_exists is the one function that
 * asks the disk. Which characters separate components and how long the root is come from the
 * platform layer, so the same text can give different results on different systems. directory_of
 * cuts at the last separator without tidying, so it expects text in the form that normal_path
 * gives.
 */
#include "common/path_text.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/file_locations.hpp"
#include "platform/utf8_path.hpp"

namespace ostrimo {
namespace {

bool is_separator(char c) { return platform::is_path_separator(c); }

// The counter runs one ahead of the character it tests, so the unsigned value can stop at 0
// without wrapping.
std::size_t last_separator(const std::string& path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (is_separator(path[i - 1])) return i - 1;
  }
  return std::string::npos;
}

}  // namespace

std::string normal_path(const std::string& path) {
  const std::size_t root_length = platform::path_root_length(path);
  const char separator = platform::preferred_path_separator();
  std::string out = path.substr(0, root_length);  // "/", "C:\\", "\\\\server\\share\\" stay
  for (char& c : out) {
    if (is_separator(c)) c = separator;
  }
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    // Doubled separators give empty parts. ".." is kept, because cancelling it against its parent
    // could name another folder when that parent is a symbolic link.
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  };
  for (std::size_t i = root_length; i < path.size(); ++i) {
    if (is_separator(path[i])) {
      flush();
    } else {
      part += path[i];
    }
  }
  // No separator follows the last component; without this call "a/b" would come out as "a".
  flush();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The root brings its own separator if it has one, so none goes before the first part.
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out.empty() ? std::string(".") : out;
}

std::string file_name(const std::string& path) {
  const auto sep = last_separator(path);
  std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
  return name == "." ? "" : name;
}

std::string directory_of(const std::string& path) {
  const auto sep = last_separator(path);
  if (sep == std::string::npos) return "";
  const std::size_t root_length = platform::path_root_length(path);
  // The root must stay whole: for "/trip.mov" the separator is at 0 and the root length is 1,
  // which gives "/" and not "".
  if (sep < root_length) return path.substr(0, root_length);
  return path.substr(0, sep);
}

std::string inner_extension(const std::string& path) {
  const std::string name = file_name(path);
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return "";
  return name.substr(dot);
}

std::string inner_stem(const std::string& path) {
  const std::string name = file_name(path);
  const std::string ext = inner_extension(name);
  return name.substr(0, name.size() - ext.size());
}

StemAndExtension split_extension(const std::string& name) {
  const auto sep = last_separator(name);
  const std::size_t start = sep == std::string::npos ? 0 : sep + 1;
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot < start) return {name, ""};
  // In "..x" the first other character is at 2, after the last dot at 1, so there is no extension;
  // in "a." it is at 0, so "." is one.
  const auto non_dot = name.find_first_not_of('.', start);
  if (non_dot == std::string::npos || non_dot >= dot) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

std::string to_lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool path_exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(platform::path_from_utf8(path), ignored);
}

std::string join_path(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (is_separator(directory.back())) return directory + name;
  return directory + platform::preferred_path_separator() + name;
}

}  // namespace ostrimo

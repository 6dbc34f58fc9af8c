#include "common/whole_file.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace ostrimo {

namespace fs = std::filesystem;

ReadResult read_whole_file(const std::string& path, std::string& bytes) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return ReadResult::missing;
  if (!fs::is_regular_file(status)) return ReadResult::unreadable;
  std::ifstream in(path, std::ios::binary);
  if (!in) return ReadResult::unreadable;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  return in.bad() ? ReadResult::unreadable : ReadResult::read;
}

std::optional<std::string> make_parent_directories(const std::string& file) {
  const fs::path directory = fs::path(file).parent_path();
  if (directory.empty()) return std::nullopt;
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) return error.message() + ": " + directory.string();
  return std::nullopt;
}

}  // namespace ostrimo

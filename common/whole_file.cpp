/*
 * Reads a file once its kind has been checked, and creates the folder that a file is to go in.
 */
#include "common/whole_file.hpp"

#include <filesystem>
#include <system_error>

#include "platform/atomic_file.hpp"
#include "platform/error_text.hpp"
#include "platform/utf8_path.hpp"

namespace ostrimo {

namespace fs = std::filesystem;

ReadResult read_whole_file(const std::string& path, std::string& bytes) {
  std::error_code error;
  const fs::path file = platform::path_from_utf8(path);
  const fs::file_status status = fs::status(file, error);
  if (!fs::exists(status)) return ReadResult::missing;
  // Has to be settled before the read, because opening a pipe can wait for a writer.
  if (!fs::is_regular_file(status)) return ReadResult::unreadable;
  return platform::read_file_shared(path, bytes).ok() ? ReadResult::read : ReadResult::unreadable;
}

Result<void> make_parent_directories(const std::string& file) {
  const fs::path directory = platform::path_from_utf8(file).parent_path();
  // A bare file name has no parent part, so there is nothing to create.
  if (directory.empty()) return {};
  std::error_code error;
  fs::create_directories(directory, error);
  // The error code decides, because create_directories also returns false when the folder already
  // exists.
  if (error) return failure(platform::system_error(error, platform::path_to_utf8(directory)));
  return {};
}

}  // namespace ostrimo

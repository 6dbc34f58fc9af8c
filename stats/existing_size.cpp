/*
 * Asks for the file size first; when that fails, an existing path gives 0, and one not found or
 * not examinable gives nothing.
 */
#include "stats/existing_size.hpp"

#include <filesystem>
#include <system_error>

#include "platform/utf8_path.hpp"

namespace ostrimo {

std::optional<std::uintmax_t> existing_size(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(platform::path_from_utf8(path), error);
  if (!error) return size;
  if (std::filesystem::exists(platform::path_from_utf8(path), error)) return 0;
  return std::nullopt;
}

}  // namespace ostrimo

#include "stats/existing_size.hpp"

#include <filesystem>
#include <system_error>

namespace ostrimo {

std::optional<std::uintmax_t> existing_size(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (!error) return size;
  if (std::filesystem::exists(path, error)) return 0;
  return std::nullopt;
}

}  // namespace ostrimo

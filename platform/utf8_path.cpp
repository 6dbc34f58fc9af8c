#include "platform/utf8_path.hpp"

namespace ostrimo::platform {

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  std::filesystem::path written = path;
  written.make_preferred();  // a no-op where '/' is the only separator
  const std::u8string text = written.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace ostrimo::platform

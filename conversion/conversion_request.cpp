#include "conversion/conversion_request.hpp"

#include <filesystem>
#include <system_error>

#include "catalogue/output_files.hpp"
#include "common/path_text.hpp"

namespace ostrimo {
namespace fs = std::filesystem;

Result<CatalogueChoice, RequestFault> check_request(const ConversionRequest& request) {
  if (!path_exists(request.input)) return failure(RequestFault::input_not_found);
  const FormatEntry* format = FORMATS.find(request.format_name);
  if (!format) return failure(RequestFault::unknown_format);
  const ProfileRecord* profile = format->find_profile(request.profile_name);
  if (!profile) return failure(RequestFault::unknown_profile);
  return CatalogueChoice{format, profile};
}

bool output_exists(const std::string& output) {
  return path_exists(is_numbered_pattern(output) ? numbered_file(output, 1) : output);
}

bool output_is_input(const std::string& input, const std::string& output) {
  const fs::path written = is_numbered_pattern(output) ? numbered_file(output, 1) : output;
  std::error_code error;
  if (fs::equivalent(input, written, error)) return true;
  if (fs::exists(input, error) && fs::exists(written, error)) return false;
  const fs::path a = fs::weakly_canonical(fs::absolute(input, error), error);
  if (error) return false;
  const fs::path b = fs::weakly_canonical(fs::absolute(written, error), error);
  return !error && a == b;
}

}  // namespace ostrimo

/*
 * Answers the questions a face asks before a run: whether the request names a real input, format
 * and profile, and what writing the output would hit on disk.
 */
#include "conversion/conversion_request.hpp"

#include <filesystem>
#include <system_error>

#include "catalogue/output_files.hpp"
#include "common/path_text.hpp"
#include "platform/utf8_path.hpp"

namespace ostrimo {
namespace fs = std::filesystem;

Result<CatalogueChoice, RequestFault> check_request(const ConversionRequest& request) {
  if (!path_exists(request.input)) return failure(RequestFault::input_not_found);
  const FormatEntry* format = FORMATS.find(request.format_name);
  if (!format) return failure(RequestFault::unknown_format);
  const CatalogueRecord* profile = format->find_profile(request.profile_name);
  if (!profile) return failure(RequestFault::unknown_profile);
  return CatalogueChoice{format, *profile};
}

bool output_exists(const std::string& output) {
  return path_exists(is_numbered_pattern(output) ? numbered_file(output, 1) : output);
}

bool output_is_input(const std::string& input, const std::string& output) {
  const fs::path written = platform::path_from_utf8(is_numbered_pattern(output) ? numbered_file(output, 1) : output);
  const fs::path read = platform::path_from_utf8(input);
  std::error_code error;
  // Follows links, but fails when a path is missing, so a false here does not settle the matter
  // yet.
  if (fs::equivalent(read, written, error)) return true;
  if (fs::exists(read, error) && fs::exists(written, error)) return false;
  // Made absolute first, so that a relative and an absolute spelling of a file not yet written can
  // still match. A path that cannot be resolved counts as different.
  const fs::path a = fs::weakly_canonical(fs::absolute(read, error), error);
  if (error) return false;
  const fs::path b = fs::weakly_canonical(fs::absolute(written, error), error);
  return !error && a == b;
}

}  // namespace ostrimo

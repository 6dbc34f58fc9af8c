/*
 * Loads a JSON job list and hands back its `jobs` array, or an Error whose text is ready to print.
 * load_job_file runs its steps in a fixed order and stops at the first that fails: look at the
 * path, read the bytes up to the size cap, check the UTF-8, parse, then check the outer shape. The
 * helpers pass Result values along as return values, and nothing is kept between calls.
 */
#include "cli/job_file.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#include "common/json_reader.hpp"
#include "platform/error_text.hpp"
#include "common/text_position.hpp"
#include "common/utf8_text.hpp"
#include "platform/utf8_path.hpp"

namespace ostrimo::cli {
namespace {

namespace fs = std::filesystem;

struct FileCloser {
  // unique_ptr does not call its deleter on a null pointer, so fclose is not reached when the open
  // failed.
  void operator()(std::FILE* file) const { std::fclose(file); }
};

Error cannot_read(Error::Kind kind, const std::string& path, const std::string& reason) {
  return Error::of(kind, fmt::format("Cannot read JSON file {}: {}", path, reason));
}

Error cannot_read(int error_number, const std::string& path) {
  return cannot_read(platform::error_kind(error_number), path, platform::error_text(error_number));
}

// Reads at most one byte more than the limit, so a device or a huge file is refused
// without reading it whole.
Result<std::string> read_capped(const std::string& path) {
  // Cleared so that a value left by an earlier call cannot be reported as the reason for this
  // failure.
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return failure(cannot_read(errno, path));
  std::string text;
  char buffer[1 << 16];
  // fread gives 0 both at the end of the file and on failure; ferror after the loop tells the two
  // apart.
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get())) {
    text.append(buffer, got);
    // Tested after each append of up to 65536 bytes: exactly 16777216 bytes pass, while a longer
    // file is refused at the chunk that goes over, the 257th.
    if (text.size() > JOB_FILE_MAX_BYTES) {
      const std::string limit = fmt::format("JSON file is larger than {} MiB: {}", JOB_FILE_MAX_BYTES >> 20, path);
      return failure(Error::of(Error::Kind::bad_input, limit));
    }
  }
  if (std::ferror(file.get())) return failure(cannot_read(errno, path));
  return text;
}

Result<std::string> read_job_text(const std::string& path) {
  std::error_code status_error;
  const fs::file_status status = fs::status(platform::path_from_utf8(path), status_error);
  // Must come before the test of status_error, which can be set for a missing path too and would
  // then hide the not_found kind.
  if (status.type() == fs::file_type::not_found) {
    return failure(Error::of(Error::Kind::not_found, fmt::format("JSON file not found: {}", path)));
  }
  if (status_error) return failure(cannot_read(platform::error_kind(status_error), path, status_error.message()));
  // Some systems let a folder be opened and fail only at the read, so it is refused here with a
  // clearer reason.
  if (status.type() == fs::file_type::directory) {
    return failure(cannot_read(Error::Kind::bad_input, path, "it is a directory"));
  }
  return read_capped(path);
}

Error utf8_fault(const std::string& path, std::string_view text, std::size_t offset) {
  const TextPosition at = position_in(text, offset);
  return Error::of(Error::Kind::bad_input,
                   fmt::format("JSON file is not valid UTF-8 text: {} (line {}, column {})", path, at.line, at.column));
}

// The parser's message without its "[json.exception.parse_error.101] " tag; the rest
// names the line and column of the fault.
Error parse_fault(const Error& reason) {
  std::string description = reason.message;
  // rfind at position 0 is a starts-with test; a message without the tag is kept whole.
  if (description.rfind("[json.exception.", 0) == 0) {
    const std::size_t tag_end = description.find("] ");
    if (tag_end != std::string::npos) description.erase(0, tag_end + 2);
  }
  return Error::of(reason.kind, "Invalid JSON format: " + description);
}

// The `jobs` array of a parsed document, or the reason there is none.
Result<nlohmann::ordered_json> jobs_of(nlohmann::ordered_json& document) {
  // Any top level other than an object (an array, a number, a text) lacks the member.
  const auto jobs = document.is_object() ? document.find("jobs") : document.end();
  if (!document.is_object() || jobs == document.end()) {
    return failure(Error::of(Error::Kind::bad_input, "JSON file must contain a 'jobs' array"));
  }
  if (!jobs->is_array()) return failure(Error::of(Error::Kind::bad_input, "'jobs' must be an array"));
  if (jobs->empty()) return failure(Error::of(Error::Kind::bad_input, "No jobs defined in JSON file"));
  // Moves the array out of the caller's document, which no longer holds the jobs afterwards.
  return std::move(*jobs);
}

}  // namespace

Result<nlohmann::ordered_json> load_job_file(const std::string& path) {
  const Result<std::string> text = read_job_text(path);
  if (!text) return failure(text.error());
  // Done before parsing, so that the message can give the line and column of the first bad byte.
  if (const std::size_t bad = first_invalid_utf8(*text); bad != std::string_view::npos) {
    return failure(utf8_fault(path, *text, bad));
  }
  Result<nlohmann::ordered_json> document = parse_json_text(*text);
  if (!document) return failure(parse_fault(document.error()));
  return jobs_of(document.value());
}

}  // namespace ostrimo::cli

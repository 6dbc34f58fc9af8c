#include "cli/job_file.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "common/json_reader.hpp"
#include "platform/error_text.hpp"
#include "common/text_position.hpp"
#include "common/utf8_text.hpp"
#include "platform/utf8_path.hpp"

namespace ostrimo::cli {
namespace {

namespace fs = std::filesystem;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string cannot_read(const std::string& path, const std::string& reason) {
  return fmt::format("Cannot read JSON file {}: {}", path, reason);
}

// Reads at most one byte more than the limit, so a device or a huge file is refused
// without reading it whole.
std::optional<std::string> read_capped(const std::string& path, std::string& error) {
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = cannot_read(path, platform::error_text(errno));
    return std::nullopt;
  }
  std::string text;
  char buffer[1 << 16];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get())) {
    text.append(buffer, got);
    if (text.size() > JOB_FILE_MAX_BYTES) {
      error = fmt::format("JSON file is larger than {} MiB: {}", JOB_FILE_MAX_BYTES >> 20, path);
      return std::nullopt;
    }
  }
  if (std::ferror(file.get())) {
    error = cannot_read(path, platform::error_text(errno));
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> read_job_text(const std::string& path, std::string& error) {
  std::error_code status_error;
  const fs::file_status status = fs::status(platform::path_from_utf8(path), status_error);
  if (status.type() == fs::file_type::not_found) {
    error = fmt::format("JSON file not found: {}", path);
    return std::nullopt;
  }
  if (status_error) {
    error = cannot_read(path, status_error.message());
    return std::nullopt;
  }
  if (status.type() == fs::file_type::directory) {
    error = cannot_read(path, "it is a directory");
    return std::nullopt;
  }
  return read_capped(path, error);
}

std::string utf8_fault(const std::string& path, std::string_view text, std::size_t offset) {
  const TextPosition at = position_in(text, offset);
  return fmt::format("JSON file is not valid UTF-8 text: {} (line {}, column {})", path, at.line, at.column);
}

// The parser's message without its "[json.exception.parse_error.101] " tag; the rest
// names the line and column of the fault.
std::string parse_fault(const std::string& reason) {
  std::string description = reason;
  if (description.rfind("[json.exception.", 0) == 0) {
    const std::size_t tag_end = description.find("] ");
    if (tag_end != std::string::npos) description.erase(0, tag_end + 2);
  }
  return "Invalid JSON format: " + description;
}

// The `jobs` array of a parsed document, or nothing and the reason.
std::optional<nlohmann::ordered_json> jobs_of(nlohmann::ordered_json& document, std::string& error) {
  // Any top level other than an object (an array, a number, a text) lacks the member.
  const auto jobs = document.is_object() ? document.find("jobs") : document.end();
  if (!document.is_object() || jobs == document.end()) {
    error = "JSON file must contain a 'jobs' array";
    return std::nullopt;
  }
  if (!jobs->is_array()) {
    error = "'jobs' must be an array";
    return std::nullopt;
  }
  if (jobs->empty()) {
    error = "No jobs defined in JSON file";
    return std::nullopt;
  }
  return std::move(*jobs);
}

}  // namespace

std::optional<nlohmann::ordered_json> load_job_file(const std::string& path, std::string& error) {
  const auto text = read_job_text(path, error);
  if (!text) return std::nullopt;
  if (const std::size_t bad = first_invalid_utf8(*text); bad != std::string_view::npos) {
    error = utf8_fault(path, *text, bad);
    return std::nullopt;
  }
  std::string reason;
  auto document = parse_json_text(*text, &reason);
  if (!document) {
    error = parse_fault(reason);
    return std::nullopt;
  }
  return jobs_of(*document, error);
}

}  // namespace ostrimo::cli

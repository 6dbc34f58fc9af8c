/*
 * Turns one JSON object into a BatchJob, or into the first fault found in it. read_job runs its
 * steps in a fixed order: the required members, the lookup of input, format and profile, then the
 * optional members group by group. The read_ helpers share one shape: they write into the BatchJob
 * they are given and return a message for a fault, or nothing when all is well. The order matters,
 * because read_target_size looks the format and profile up again and relies on the earlier check.
 */
#include "cli/batch_job.hpp"

#include <fmt/core.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <utility>

#include "catalogue/catalogue.hpp"
#include "common/path_text.hpp"
#include "conversion/conversion_request.hpp"
#include "conversion/sized_plan.hpp"

namespace ostrimo::cli {
namespace {

using Json = nlohmann::ordered_json;

// The order here decides which fault is reported first when several members are missing or of the
// wrong kind.
const char* const REQUIRED_MEMBERS[] = {"input", "format", "profile"};
// Must stay in step with `targets` in read_clip_range, which pairs the two lists by index.
const char* const CLIP_MEMBERS[] = {"start", "end", "duration"};

// A text with a NUL character cannot become a path or an argument of ffmpeg.
bool has_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Gives the fault's message, or nothing for a usable text. The kind is tested first because
// get_ref to a string throws on any other kind. An empty text passes.
std::optional<std::string> text_fault(const Json& value, int index, const char* key) {
  if (!value.is_string()) return fmt::format("Job {}: '{}' must be a text", index, key);
  if (has_nul(value.get_ref<const std::string&>())) {
    return fmt::format("Job {}: '{}' must not contain a NUL character", index, key);
  }
  return std::nullopt;
}

// Two passes, so that a missing member is reported before one of the wrong kind: {"input": 5}
// gives "Missing 'format' field", not a complaint about 'input'. The second pass can then index
// `job` freely, since a const Json must not be indexed with an absent key.
std::optional<std::string> required_fault(const Json& job, int index) {
  for (const char* key : REQUIRED_MEMBERS) {
    if (!job.contains(key)) return fmt::format("Job {}: Missing '{}' field", index, key);
  }
  for (const char* key : REQUIRED_MEMBERS) {
    if (auto fault = text_fault(job[key], index, key)) return fault;
  }
  return std::nullopt;
}

// The conversion core's check of the input, format and profile, in the job file's
// words: not_found for a missing input, bad_input for a name the catalogue lacks.
std::optional<Error> request_fault(const BatchJob& job, int index) {
  // Only the input, format and profile are filled in; the output and clip are left empty, as they
  // have not been read from the job yet.
  const auto choice = check_request({job.input, std::nullopt, job.format_name, job.profile_name, {}});
  if (choice) return std::nullopt;
  switch (choice.error()) {
    case RequestFault::input_not_found:
      return Error::of(Error::Kind::not_found, fmt::format("Job {}: Input file not found: {}", index, job.input));
    case RequestFault::unknown_format:
      return Error::of(Error::Kind::bad_input,
                       fmt::format("Job {}: Invalid format '{}'. Use --list-formats to see available formats.", index,
                                   job.format_name));
    // Leaves the switch for the return below, which thus serves the profile fault alone.
    case RequestFault::unknown_profile:
      break;
  }
  return Error::of(Error::Kind::bad_input,
      fmt::format("Job {}: Invalid profile '{}' for format '{}'. Use --list-profiles {} to see available profiles.",
                  index, job.profile_name, job.format_name, job.format_name));
}

// A clip value from JSON: null, a text or a number; other kinds give nothing.
std::optional<ClipValue> clip_value_of(const Json& value) {
  switch (value.type()) {
    // A null gives an absent value, the same as leaving the member out.
    case Json::value_t::null:
      return ClipValue();
    case Json::value_t::string:
      return ClipValue(value.get<std::string>());
    case Json::value_t::number_integer:
      return ClipValue::integer(value.get<std::int64_t>());
    // The JSON parser stores whole numbers without a minus sign as unsigned, so a plain 90 comes
    // through here and not through number_integer.
    case Json::value_t::number_unsigned: {
      const auto whole = value.get<std::uint64_t>();
      // Tested before the cast, which would turn 9223372036854775808 (one above the int64 maximum)
      // into a negative number.
      if (whole <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return ClipValue::integer(static_cast<std::int64_t>(whole));
      }
      // Beyond int64: its decimal text has the same text form and reads as the same number.
      return ClipValue(std::to_string(whole));
    }
    case Json::value_t::number_float:
      return ClipValue::real(value.get<double>());
    default:
      return std::nullopt;
  }
}

// On for true, a non-zero number or a non-empty text; off for false and null.
std::optional<bool> preview_of(const Json& value) {
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_float()) return value.get<double>() != 0.0;
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() != 0;
  if (value.is_number_integer()) return value.get<std::int64_t>() != 0;
  // The content of the text is not looked at: "false" and "0" turn the preview on too, and only ""
  // leaves it off.
  if (value.is_string()) return !value.get_ref<const std::string&>().empty();
  // Arrays and objects end here, and read_preview reports them as a fault.
  return std::nullopt;
}

// A positive number (the rule of --preview-interval), whole numbers kept whole so that
// 3 shows as "3".
std::optional<Number> interval_of(const Json& value) {
  if (value.is_number_float()) {
    const double seconds = value.get<double>();
    return is_positive_number(seconds) ? std::optional(Number::real(seconds)) : std::nullopt;
  }
  // Must precede the is_number_integer test, which is also true for unsigned values and would read
  // the large ones as int64.
  if (value.is_number_unsigned()) {
    const auto whole = value.get<std::uint64_t>();
    if (whole == 0) return std::nullopt;
    if (whole > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      // Above the int64 range the value goes on as a double, which may round it, instead of
      // overflowing.
      return Number::real(static_cast<double>(whole));
    }
    return Number::whole(static_cast<std::int64_t>(whole));
  }
  // Negative whole numbers get this far and are refused; zero from a parsed file was refused above
  // as unsigned.
  if (value.is_number_integer() && value.get<std::int64_t>() > 0) return Number::whole(value.get<std::int64_t>());
  return std::nullopt;
}

// An absent, null or empty output leaves values.output unset, so the later steps see a single form
// of "no output given".
std::optional<std::string> read_output(const Json& job, int index, BatchJob& values) {
  const auto output = job.find("output");
  if (output == job.end() || output->is_null()) return std::nullopt;
  if (auto fault = text_fault(*output, index, "output")) return fault;
  if (!output->get_ref<const std::string&>().empty()) values.output = output->get<std::string>();
  return std::nullopt;
}

std::optional<std::string> read_clip_range(const Json& job, int index, BatchJob& values) {
  // Same order as CLIP_MEMBERS: start, end, duration.
  ClipValue* targets[] = {&values.start_time, &values.end_time, &values.duration};
  for (std::size_t i = 0; i < std::size(CLIP_MEMBERS); ++i) {
    const auto member = job.find(CLIP_MEMBERS[i]);
    if (member == job.end()) continue;
    const auto clip = clip_value_of(*member);
    if (!clip) return fmt::format("Job {}: '{}' must be a text or a number", index, CLIP_MEMBERS[i]);
    // Only a text can carry a NUL; numbers skip the test.
    if (clip->is_text() && has_nul(clip->text())) {
      return fmt::format("Job {}: '{}' must not contain a NUL character", index, CLIP_MEMBERS[i]);
    }
    *targets[i] = *clip;
  }
  return std::nullopt;
}

// Null means different things for the two members: for 'preview' it reads as off, for
// 'preview_interval' it keeps the default of 2.0.
std::optional<std::string> read_preview(const Json& job, int index, BatchJob& values) {
  if (const auto preview = job.find("preview"); preview != job.end()) {
    const auto on = preview_of(*preview);
    if (!on) return fmt::format("Job {}: 'preview' must be true or false, a number or a text", index);
    values.preview = *on;
  }
  if (const auto interval = job.find("preview_interval"); interval != job.end() && !interval->is_null()) {
    const auto seconds = interval_of(*interval);
    if (!seconds) return fmt::format("Job {}: 'preview_interval' must be a positive number", index);
    values.preview_interval = *seconds;
  }
  return std::nullopt;
}

// "target_size": a size text ("25MB", "500 KB", "25") or a number of MB, for a
// profile that can be sized.
std::optional<std::string> read_target_size(const Json& job, int index, BatchJob& values) {
  const auto member = job.find("target_size");
  if (member == job.end() || member->is_null()) return std::nullopt;
  if (member->is_string()) values.target_size = parse_target_size(member->get<std::string>());
  if (member->is_number()) values.target_size = target_size_from_megabytes(member->get<double>());
  // One test covers three faults: a text that does not parse, a number that is no usable size, and
  // a kind such as true or an array, for which neither line above ran.
  if (!values.target_size) {
    return fmt::format("Job {}: 'target_size' must be a positive size such as \"25MB\" or a number of MB", index);
  }
  // Both lookups are dereferenced unchecked. That holds because read_job calls this only after
  // request_fault has accepted the format and profile names.
  const FormatEntry& format = *FORMATS.find(values.format_name);
  if (const auto refusal = unsizable_refusal(format, *format.find_profile(values.profile_name))) {
    return fmt::format("Job {}: Profile '{}' cannot be sized: {}", index, values.profile_name,
                       unsizable_reason_text(refusal->reason));
  }
  return std::nullopt;
}

}  // namespace

Result<BatchJob> read_job(const Json& job, int job_index) {
  if (!job.is_object()) {
    return failure(Error::of(Error::Kind::bad_input, fmt::format("Job {}: must be an object", job_index)));
  }
  // Comes before the get calls below, which throw on a member that is not a text.
  if (auto fault = required_fault(job, job_index)) return failure(Error::of(Error::Kind::bad_input, std::move(*fault)));
  BatchJob values;
  values.input = job["input"].get<std::string>();
  values.format_name = job["format"].get<std::string>();
  values.profile_name = job["profile"].get<std::string>();
  if (auto refused = request_fault(values, job_index)) return failure(std::move(*refused));
  // Each later step runs only while no fault is set, so the first message is the one returned. On
  // a fault the partly filled `values` is dropped.
  std::optional<std::string> fault = read_output(job, job_index, values);
  if (!fault) fault = read_clip_range(job, job_index, values);
  if (!fault) fault = read_preview(job, job_index, values);
  if (!fault) fault = read_target_size(job, job_index, values);
  if (fault) return failure(Error::of(Error::Kind::bad_input, std::move(*fault)));
  return values;
}

}  // namespace ostrimo::cli

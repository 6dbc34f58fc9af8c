// One job of a JSON job file: its values, and the check that comes before any job runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "common/clip_value.hpp"
#include "common/number_text.hpp"

namespace ostrimo::cli {

// The values of a job as convert_file_cli takes them. Absent members have their
// defaults already: no output, absent clip values, preview off, interval 2.0.
struct BatchJob {
  std::string input;
  std::optional<std::string> output;
  std::string format_name;
  std::string profile_name;
  ClipValue start_time;
  ClipValue end_time;
  ClipValue duration;
  bool preview = false;
  Number preview_interval = Number::real(2.0);
  std::optional<std::uint64_t> target_size;  // bytes; from "target_size", a size text or a number of MB
};

// Checks job number `job_index` (from 1) and reads its values: required members, an
// existing input, a format and profile of the catalogue, then the kinds of the
// optional members. Fails at the first fault found, with the reason ("Job {index}: ...")
// as its message: not_found for a missing input, bad_input for the rest. Looks at the
// file system; never throws.
Result<BatchJob> read_job(const nlohmann::ordered_json& job, int job_index);

}  // namespace ostrimo::cli

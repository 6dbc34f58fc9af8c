// A job file (--batch-json): its bytes through the reader, then every job through the
// check that comes before any job runs. Checks: nothing escapes; a refused file says
// why; an accepted file gives a non-empty list; each job is refused with its own
// "Job N: " message, or gives values that hold to the job's rules.
#include <cstdint>
#include <string>

#include "catalogue/catalogue.hpp"
#include "cli/batch_job.hpp"
#include "cli/job_file.hpp"
#include "common/number_text.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

using ostrimo::fuzz::check;

void check_job(const nlohmann::ordered_json& job, int index) {
  const auto values = ostrimo::cli::read_job(job, index);
  if (!values) {
    const std::string& message = values.error().message;
    check(message.starts_with("Job " + std::to_string(index) + ": "), "a job's fault without its number", message);
    return;
  }
  check(ostrimo::FORMATS.find_profile(values->format_name, values->profile_name) != nullptr,
        "accepted a format and profile outside the catalogue");
  check(ostrimo::is_positive_number(values->preview_interval.value()), "accepted a preview interval that is not positive");
  for (const auto* text : {&values->input, &values->format_name, &values->profile_name}) {
    check(text->find('\0') == std::string::npos, "accepted a text with a NUL character");
  }
  if (values->output) check(!values->output->empty() && values->output->find('\0') == std::string::npos, "accepted a bad output");
  for (const auto* clip : {&values->start_time, &values->end_time, &values->duration}) {
    if (clip->is_text()) check(clip->text().find('\0') == std::string::npos, "accepted a clip text with a NUL character");
    if (clip->is_number()) check(clip->as_decimal().has_value(), "a clip number without a value");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = ostrimo::fuzz::scratch_path("jobs.json");
  ostrimo::fuzz::write_file(path, std::string_view(reinterpret_cast<const char*>(data), size));
  const auto jobs = ostrimo::cli::load_job_file(path);
  if (!jobs) {
    check(!jobs.error().message.empty(), "a refused job file without a reason");
    return 0;
  }
  check(jobs->is_array() && !jobs->empty(), "accepted a job list that is empty or no list");
  int index = 0;
  for (const auto& job : *jobs) check_job(job, ++index);
  return 0;
}

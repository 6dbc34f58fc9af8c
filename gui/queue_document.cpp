/*
 * Turns the queue of conversions into JSON for the settings document and back, and works out the
 * queue's time left and its total line. Writing goes from keep_queue() through queue_value() to
 * one job_record() per job; read_queue() goes the other way, passing over records it cannot use
 * and giving new ids where they are missing or repeat. The time side starts at queue_total_text(),
 * which asks queue_seconds_left(), which turns to expected_seconds() for a job without a time left
 * of its own. Nothing is held between calls: results come from the arguments alone.
 */
#include "gui/queue_document.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "gui/window_runner.hpp"

namespace ostrimo::gui {
namespace {

using json = nlohmann::ordered_json;

// Both directions of the state text use this one table, so a state added to JobState needs its row
// here: without it job_state_text() gives "waiting" and the state is lost at the next load.
constexpr std::array<std::pair<JobState, std::string_view>, 6> STATE_TEXTS = {{
    {JobState::waiting, "waiting"},
    {JobState::converting, "converting"},
    {JobState::done, "done"},
    {JobState::failed, "failed"},
    {JobState::cancelled, "cancelled"},
    {JobState::skipped, "skipped"},
}};

// Gives an empty text for a missing key and for a value of another type, so a number where a text
// belongs does not throw.
std::string text_of(const json& record, const char* key) {
  const auto found = record.find(key);
  return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<QueueJob> job_from(const json& record) {
  if (!record.is_object()) return std::nullopt;
  // These three must be texts, though an empty text passes; the other fields have a usable
  // default.
  for (const char* key : {"input", "format", "profile"}) {
    const auto found = record.find(key);
    if (found == record.end() || !found->is_string()) return std::nullopt;
  }
  QueueJob job;
  job.id = text_of(record, "id");
  job.input = text_of(record, "input");
  job.output = text_of(record, "output");
  job.format_name = text_of(record, "format");
  job.profile = text_of(record, "profile");
  job.codecs = {text_of(record, "video_codec"), text_of(record, "crf"), text_of(record, "preset"),
                text_of(record, "audio_codec"), text_of(record, "audio_bitrate")};
  job.target_size = text_of(record, "target_size");
  job.state = job_state_from_text(text_of(record, "state")).value_or(JobState::waiting);
  // A conversion under way when the window went was cut off: it runs again.
  if (job.state == JobState::converting) job.state = JobState::waiting;
  job.message = text_of(record, "message");
  // The JSON parser stores whole numbers from 0 up as unsigned, so a negative, fractional or text
  // size leaves output_size unset.
  if (const auto size = record.find("output_size"); size != record.end() && size->is_number_unsigned()) {
    job.output_size = size->get<std::uintmax_t>();
  }
  return job;
}

}  // namespace

std::string_view job_state_text(JobState state) {
  for (const auto& [value, text] : STATE_TEXTS) {
    if (value == state) return text;
  }
  return "waiting";
}

std::optional<JobState> job_state_from_text(std::string_view text) {
  for (const auto& [value, name] : STATE_TEXTS) {
    if (name == text) return value;
  }
  return std::nullopt;
}

json job_record(const QueueJob& job) {
  json record = {{"id", job.id},
                 {"input", job.input},
                 {"output", job.output},
                 {"format", job.format_name},
                 {"profile", job.profile},
                 {"video_codec", job.codecs.video_codec},
                 {"crf", job.codecs.crf},
                 {"preset", job.codecs.preset},
                 {"audio_codec", job.codecs.audio_codec},
                 {"audio_bitrate", job.codecs.audio_bitrate},
                 {"target_size", job.target_size},
                 {"state", job_state_text(job.state)}};
  if (!job.message.empty()) record["message"] = job.message;
  if (job.output_size) record["output_size"] = *job.output_size;
  return record;
}

std::vector<QueueJob> read_queue(const SettingsDocument& document) {
  std::vector<QueueJob> jobs;
  const auto list = document.is_object() ? document.find(QUEUE_JOBS) : document.end();
  if (list == document.end() || !list->is_array()) return jobs;
  for (const json& record : *list) {
    if (auto job = job_from(record)) {
      // Ids make rows tell apart: a missing or repeated one is made anew.
      if (job->id.empty() || std::any_of(jobs.begin(), jobs.end(), [&](const QueueJob& j) { return j.id == job->id; })) {
        // Only the jobs read so far are looked at. With a first record without id and a second
        // "job1", the first becomes "job1" and the second, now a repeat, "job2".
        job->id = new_job_id(jobs);
      }
      jobs.push_back(std::move(*job));
    }
  }
  return jobs;
}

json queue_value(const std::vector<QueueJob>& jobs) {
  json list = json::array();
  for (const QueueJob& job : jobs) list.push_back(job_record(job));
  return list;
}

void keep_queue(AppSettings& settings, const std::vector<QueueJob>& jobs) { settings.set_value(QUEUE_JOBS, queue_value(jobs)); }

std::optional<int> read_parallel(const SettingsDocument& document) {
  const auto value = document.is_object() ? document.find(QUEUE_PARALLEL) : document.end();
  if (value == document.end() || !value->is_number_integer()) return std::nullopt;
  return std::max(1, value->get<int>());
}

json parallel_value(std::optional<int> jobs) { return jobs ? json(*jobs) : json("auto"); }

void keep_parallel(AppSettings& settings, std::optional<int> jobs) {
  settings.set_value(QUEUE_PARALLEL, parallel_value(jobs));
}

// One above the highest number found: "job7" and "job2" give "job8". Ids of another form are
// passed over, as they cannot equal the new one.
std::string new_job_id(const std::vector<QueueJob>& jobs) {
  std::size_t highest = 0;
  for (const QueueJob& job : jobs) {
    std::size_t number = 0;
    if (std::sscanf(job.id.c_str(), "job%zu", &number) == 1) highest = std::max(highest, number);
  }
  return fmt::format("job{}", highest + 1);
}

std::optional<double> expected_seconds(const QueueJob& job, const QueuePace& pace) {
  if (job.estimated_seconds) {
    // With finished jobs that took 40 s against an estimate of 20 s, an estimate of 30 s becomes
    // 30 * 40 / 20 = 60 s. The check also keeps a zero sum out of the division.
    if (pace.estimated_seconds > 0) return *job.estimated_seconds * pace.estimated_took / pace.estimated_seconds;
    return job.estimated_seconds;
  }
  if (pace.finished > 0) return pace.finished_seconds / static_cast<double>(pace.finished);
  return std::nullopt;
}

std::optional<double> queue_seconds_left(const std::vector<QueueJob>& jobs, int parallel, const QueuePace& pace) {
  double longest_running = 0.0;
  double work = 0.0;
  for (const QueueJob& job : jobs) {
    if (job.state != JobState::waiting && job.state != JobState::converting) continue;
    const std::optional<double> left =
        job.state == JobState::converting && job.seconds_left ? job.seconds_left : expected_seconds(job, pace);
    if (!left) return std::nullopt;
    if (job.state == JobState::converting) longest_running = std::max(longest_running, *left);
    work += *left;
  }
  // A running job with 10 s left and two waiting jobs of 30 s make 70 s of work, or 35 s on two
  // places. A running job with 100 s left beside 20 s of waiting work gives 100, not 60, since one
  // job cannot be split. The inner max keeps a count of 0 from dividing.
  return std::max(longest_running, work / std::max(parallel, 1));
}

std::string queue_total_text(const std::vector<QueueJob>& jobs, int parallel, bool running, const QueuePace& pace) {
  std::size_t done = 0, failed = 0, left = 0;
  for (const QueueJob& job : jobs) {
    switch (job.state) {
      case JobState::done: ++done; break;
      case JobState::failed: ++failed; break;
      case JobState::waiting:
      case JobState::converting: ++left; break;
      // These count nowhere in the line, so its three numbers can add up to less than the queue's
      // length.
      case JobState::cancelled:
      case JobState::skipped: break;
    }
  }
  std::string text = fmt::format("Done {} \u00b7 Failed {} \u00b7 Left {}", done, failed, left);
  if (!running) return text;
  const std::optional<double> seconds = queue_seconds_left(jobs, parallel, pace);
  return text + " \u00b7 Time left " + (seconds ? clock_text(*seconds) : std::string("--:--"));
}

}  // namespace ostrimo::gui

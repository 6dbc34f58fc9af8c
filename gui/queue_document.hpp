// The window's queue of conversions as the user sees and keeps it: one job per row,
// each with its own copy of the format, profile and codec fields it was added with,
// and its state. Kept in the settings document under QUEUE_JOBS after every change, so
// a closed or crashed window loses no queued work. Plain values; no Tk, no threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "gui/settings.hpp"

namespace ostrimo::gui {

// Keys of the settings document the queue adds; files without them load as before.
inline constexpr std::string_view QUEUE_JOBS = "queue";
// How many jobs run at once: "auto" (as --jobs auto chooses) or a whole number.
inline constexpr std::string_view QUEUE_PARALLEL = "queue_parallel";

enum class JobState { waiting, converting, done, failed, cancelled, skipped };

// "waiting", "converting", "done", "failed", "cancelled", "skipped".
std::string_view job_state_text(JobState state);
std::optional<JobState> job_state_from_text(std::string_view text);

struct QueueJob {
  std::string id;       // unique within the queue
  std::string input;    // the input path as added
  std::string output;   // the output name as Convert takes it: in the input's folder, or absolute
  std::string format_name;
  std::string profile;  // the display name, custom prefix included
  CodecFields codecs;   // trimmed when added
  std::string target_size;  // as typed; empty for the profile's own quality
  JobState state = JobState::waiting;
  std::string message;  // failed: ffmpeg's reason; skipped: why
  std::optional<std::uintmax_t> output_size;  // done: bytes written
  double percent = 0.0;                       // converting: not kept in the file
  std::optional<double> seconds_left;         // converting: not kept in the file
  // The statistics' estimate of its conversion time, made when a run takes it; not
  // kept in the file.
  std::optional<double> estimated_seconds;
};

// The job as kept in the file: an object with "id", "input", "output", "format",
// "profile", "video_codec", "crf", "preset", "audio_codec", "audio_bitrate",
// "target_size", "state", and "message" and "output_size" when they have a value.
nlohmann::ordered_json job_record(const QueueJob& job);

// The jobs kept in a document, in order. Records that are not objects or lack a text
// input, format or profile are passed over; an unknown state reads as waiting. A job
// that was converting when the window went (it was interrupted) is waiting again.
std::vector<QueueJob> read_queue(const SettingsDocument& document);

// The jobs as kept under QUEUE_JOBS: a list of job_record()s.
nlohmann::ordered_json queue_value(const std::vector<QueueJob>& jobs);
// Puts the jobs into the settings under QUEUE_JOBS (does not save).
void keep_queue(AppSettings& settings, const std::vector<QueueJob>& jobs);

// The parallel setting: nothing for "auto" (also when missing or unreadable), else a
// count of at least 1.
std::optional<int> read_parallel(const SettingsDocument& document);
// The setting's value: the count, or "auto" for nothing.
nlohmann::ordered_json parallel_value(std::optional<int> jobs);
void keep_parallel(AppSettings& settings, std::optional<int> jobs);

// A new id, unlike every id of `jobs`.
std::string new_job_id(const std::vector<QueueJob>& jobs);

// What a run has learned of its pace: how long its finished jobs took, and what the
// statistics had estimated for those of them that had an estimate.
struct QueuePace {
  std::size_t finished = 0;
  double finished_seconds = 0.0;
  double estimated_seconds = 0.0;   // of the finished jobs with an estimate
  double estimated_took = 0.0;      // what those jobs took
};

// The time a job not yet converting should take: its estimate scaled by how the run's
// finished jobs compared with theirs, its estimate alone before any finished, else the
// finished jobs' average; nothing when none of these is known.
std::optional<double> expected_seconds(const QueueJob& job, const QueuePace& pace);

// The time left of the whole queue, `parallel` jobs at a time: the converting jobs'
// time left (a job without one yet counts as expected_seconds) and the waiting jobs'
// expected_seconds, shared among the parallel places, but never less than the longest
// converting job's time left. Nothing while a job's time cannot be told.
std::optional<double> queue_seconds_left(const std::vector<QueueJob>& jobs, int parallel, const QueuePace& pace);

// The queue's total line: "Done 2 · Failed 1 · Left 3 · Time left 1:20"; the time left
// only while something runs, "--:--" while it cannot be told yet.
std::string queue_total_text(const std::vector<QueueJob>& jobs, int parallel, bool running, const QueuePace& pace);

}  // namespace ostrimo::gui

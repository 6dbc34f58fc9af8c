// What the queue's Start Queue runs: the window's jobs on the batch engine
// (run_queue), several at once, on one background thread that owns the run. Each job
// is probed, planned and converted on the conversion core; every change of a job's
// state or progress is posted to the window's thread as a plain JobUpdate.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "conversion/conversion_request.hpp"
#include "conversion/conversion_runner.hpp"
#include "gui/queue_document.hpp"
#include "gui/tk/tk_session.hpp"
#include "platform/cancel_token.hpp"

namespace ostrimo::gui {

// A queued job's reason when its output would be its own input.
inline constexpr const char* OUTPUT_IS_INPUT_MESSAGE = "The output would replace the input file.";

// One job as the run takes it: everything composed on the window's thread first.
struct QueueTask {
  std::string job_id;
  ConversionRequest request;  // the window's request: codecs and output name of the job
  CatalogueChoice choice;     // the format and the profile record found when the run began
  ReplaceDecision replace = ReplaceDecision::found_free;
};

// A change of one job, for its row.
struct JobUpdate {
  std::string job_id;
  JobState state = JobState::converting;
  double percent = 0.0;
  std::optional<double> seconds_left;
  std::string message;  // failed: ffmpeg's reason
  std::optional<std::uintmax_t> output_size;
  std::optional<double> elapsed_seconds;  // an end: how long the job took
};

// Runs one queue at a time. Window thread only; its callbacks run there too, posted
// through `poster`, in the order the run made them; `on_finished` is the last.
class QueueRunner {
 public:
  QueueRunner(tk::Poster poster, std::function<void(const JobUpdate&)> on_update, std::function<void()> on_finished);
  // Cancels a running queue and waits for it.
  ~QueueRunner();
  QueueRunner(const QueueRunner&) = delete;
  QueueRunner& operator=(const QueueRunner&) = delete;

  // Starts the tasks, at most `parallel` at once, each ffmpeg told of the decision in
  // its task. A failed job does not stop the others.
  void start(std::vector<QueueTask> tasks, int parallel);
  // Whether a run has started and has not been waited for.
  bool busy() const { return worker_.joinable(); }
  // Interrupts every running ffmpeg, waits for the run (what they wrote is removed,
  // their jobs reported cancelled) and drops nothing: the updates already posted still
  // arrive, on_finished last.
  void cancel();
  // Takes a job that has not started out of the running queue: it never starts. False
  // when the run has begun it already (it then runs to its end as the others do).
  bool withdraw(const std::string& job_id);
  // Waits for a run that has ended; true when there was one.
  bool join_if_finished();

 private:
  tk::Poster poster_;
  std::function<void(const JobUpdate&)> on_update_;
  std::function<void()> on_finished_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<platform::CancelToken> cancel_;
  std::shared_ptr<bool> finished_;
  struct Withdrawn;
  std::shared_ptr<Withdrawn> withdrawn_;
  std::thread worker_;
};

// One job's work on the calling thread: probes the input's streams and duration, plans
// it as Convert would and runs ffmpeg, reporting percent and time left to `report`.
// Gives the job's end as an update (done with the size, failed with ffmpeg's reason,
// cancelled with what it wrote removed). Never throws.
JobUpdate run_queue_task(const QueueTask& task, const platform::CancelToken& cancel,
                         const std::function<void(double percent, std::optional<double> seconds_left)>& report);

}  // namespace ostrimo::gui

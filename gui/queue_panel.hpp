// The window's queue panel: a row per job with its state and a total line, the buttons
// that add, remove, move and retry jobs, the parallel setting, and Start Queue, which
// runs the waiting jobs on the batch engine (QueueRunner). The jobs are kept in the
// settings document after every change (written by a thread of its own, so that the
// window never waits for the disk) and read back when the window opens.
//
// Everything here runs on the window's thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/queue_document.hpp"
#include "gui/queue_runner.hpp"
#include "gui/settings.hpp"
#include "gui/tk/dialogs.hpp"
#include "gui/tk/tk_session.hpp"

namespace ostrimo::gui {

// What the panel needs of the window that holds it.
class QueueHost {
 public:
  virtual ~QueueHost() = default;
  virtual tk::TkSession& tk() = 0;
  virtual tk::Dialogs& dialogs() = 0;
  virtual AppSettings& app_settings() = 0;
  // Sets a top-level key of the settings document and has it saved in the background,
  // a failure reported as the window does.
  virtual void remember_choice(std::string_view key, const SettingsDocument& value) = 0;
  // A job of the input, format, profile, codec fields, output name and target size
  // shown now (no id, waiting); nothing when no input is chosen.
  virtual std::optional<QueueJob> current_job() = 0;
  // The same choices for another input, its output name proposed from it.
  virtual std::optional<QueueJob> job_for(const std::string& input) = 0;
  // The media files selected in the browser, and the folder it shows.
  virtual std::vector<std::string> selected_files() = 0;
  virtual std::string shown_folder() = 0;
  // Whether a single conversion runs (the queue then does not start).
  virtual bool single_conversion_running() = 0;
  // The queue starts or ends: Convert is disabled and Cancel shown while it runs.
  virtual void queue_running(bool running) = 0;
};

// Tk paths of the panel's widgets.
struct QueueWidgets {
  static constexpr const char* frame = ".main.queue";
  static constexpr const char* rows = ".main.queue.list.rows";
  static constexpr const char* add_button = ".main.queue.edit.add";
  static constexpr const char* add_folder_button = ".main.queue.edit.folder";
  static constexpr const char* remove_button = ".main.queue.edit.remove";
  static constexpr const char* up_button = ".main.queue.edit.up";
  static constexpr const char* down_button = ".main.queue.edit.down";
  static constexpr const char* retry_button = ".main.queue.edit.retry";
  static constexpr const char* parallel_dropdown = ".main.queue.run.parallel";
  static constexpr const char* start_button = ".main.queue.run.start";
  static constexpr const char* total_label = ".main.queue.run.total";
};

// How often, at most, the rows, the total line and the title follow a running queue.
inline constexpr int QUEUE_REDRAW_MS = 250;

// The text of a job's state column: "Waiting", "Converting 42% · 0:12 left",
// "Done · 1.2 MB", "Failed: {reason}", "Cancelled", "Skipped: {reason}"; a waiting,
// converting or done job's note (its output renamed) follows after " · ".
std::string job_state_column(const QueueJob& job);

class QueuePanel {
 public:
  // Builds the panel inside the window's content frame and shows the kept jobs.
  explicit QueuePanel(QueueHost& host);
  ~QueuePanel();
  QueuePanel(const QueuePanel&) = delete;
  QueuePanel& operator=(const QueuePanel&) = delete;

  // Add to Queue: the browser's selected files when it has several, else the input.
  void add_current();
  // Add Folder: the media files under the folder the browser shows, at any depth, as
  // --batch finds them.
  void add_folder();
  // Adds these files or folders (a folder's media files at any depth) with the
  // window's choices; what cannot be read is said in one box.
  void add_paths(const std::vector<std::string>& paths);
  // The selected row: removed (not while it converts), moved, or retried (a failed or
  // cancelled one waits again).
  void remove_selected();
  void move_selected(int step);
  void retry_selected();
  // Start Queue: asks once about outputs that exist, then runs the waiting jobs.
  void start_queue();
  // Stops a running queue: its converting jobs are cancelled, the others wait.
  void cancel_queue();
  bool running() const { return runner_.busy(); }
  // The window closes: stops a running queue; the jobs' ends it reported are saved
  // before it returns.
  void close();

  const std::vector<QueueJob>& jobs() const { return jobs_; }
  // Waits until the queue as it is now is in the settings file.
  void flush_saves() { writer_.flush(); }
  // The parallel count a run would use now.
  int parallel_count();

 private:
  void build();
  void show_rows();
  void show_row(const QueueJob& job);
  void insert_row(const QueueJob& job);
  void show_total();
  // A job's row is to be shown again: at the next redraw, at most QUEUE_REDRAW_MS away.
  void mark_changed(const std::string& job_id);
  // The redraw: the changed rows, the total line, the title and the edit buttons.
  void show_changes();
  // Remove and Retry follow the selected row: disabled while it converts.
  void show_edit_buttons();
  // The statistics' estimate of each task's conversion time, kept with its job.
  void estimate(const std::vector<QueueTask>& tasks);
  QueueJob* find_job(const std::string& job_id);
  // Hands the jobs as they are now to the writer.
  void keep();
  void on_save_outcome(const std::string& error);
  void on_update(const JobUpdate& update);
  // A job's end teaches the run its pace.
  void learn_pace(const QueueJob& job, const JobUpdate& end);
  void on_finished();
  void set_editing(bool enabled);
  void append(std::vector<QueueJob> added);
  // Gives the run's jobs whose outputs would be another's of the run distinct names.
  void name_outputs_apart(std::vector<QueueTask>& tasks);
  std::optional<std::size_t> selected_index();
  // The waiting jobs as tasks; jobs that cannot run are marked failed or skipped.
  std::vector<QueueTask> tasks_for_run();
  tk::TkSession& tk() { return host_.tk(); }

  QueueHost& host_;
  std::vector<QueueJob> jobs_;
  QueuePace pace_;
  int run_parallel_ = 1;
  std::vector<std::string> changed_rows_;
  bool redraw_scheduled_ = false;
  bool ends_unkept_ = false;  // jobs have ended since the queue was last handed to the writer
  std::chrono::steady_clock::time_point last_kept_{};  // when the queue was last handed over
  std::string shown_total_;
  std::string shown_title_;
  bool save_failure_shown_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  SettingsValueWriter writer_;
  QueueRunner runner_;  // last: stopped before the rest goes
};

}  // namespace ostrimo::gui

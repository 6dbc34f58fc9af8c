/*
 * Shows the queue of conversions as rows of a table, lets the user edit it and runs its waiting
 * jobs. jobs_ is the model: button commands and the runner's updates change it, and the rows,
 * total line and title are drawn from it. A run goes from start_queue() through tasks_for_run(),
 * which checks and names the outputs, to the runner, whose reports come back through on_update()
 * and on_finished(). mark_changed() gathers redraws into one show_changes(), and keep() hands a
 * copy of the jobs to the writer. A job's id is also its row's id.
 */
#include "gui/queue_panel.hpp"

#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include "common/path_text.hpp"
#include "conversion/conversion_plan.hpp"
#include "conversion/target_size.hpp"
#include "gui/desktop_word.hpp"
#include "gui/queue_runner.hpp"
#include "gui/theme.hpp"
#include "gui/window_runner.hpp"
#include "platform/process_environment.hpp"
#include "queue/batch_files.hpp"
#include "queue/batch_runner.hpp"
#include "queue/output_names.hpp"
#include "stats/conversion_stats.hpp"

namespace ostrimo::gui {
namespace {

using Q = QueueWidgets;

// The parallel picker's choices; "auto" is what --jobs auto would choose.
constexpr const char* PARALLEL_CHOICES[] = {"auto", "1", "2", "3", "4", "6", "8"};
// The Tcl variable behind the parallel picker: build() fills it from the settings, a write trace
// remembers each choice, and parallel_count() reads it when a run starts.
constexpr const char* PARALLEL_VAR = "queue_parallel_var";
// The same text is scheduled with "after" and given to "after cancel", which finds a pending
// script by its text, so no timer id has to be kept.
constexpr const char* REDRAW_COMMAND = "queue_show_changes";

// What the window does with outputs that exist when a run starts.
enum class ExistingOutputs { replace_all, skip_all, ask_each };

std::string job_name(const QueueJob& job) { return file_name(normal_path(job.input)); }

}  // namespace

// The note after the state matters for waiting and done jobs too: name_outputs_apart() puts there
// which name a job writes and why.
std::string job_state_column(const QueueJob& job) {
  const std::string note = job.message.empty() ? std::string() : " \u00b7 " + job.message;
  switch (job.state) {
    case JobState::waiting: return "Waiting" + note;
    case JobState::converting: {
      // The cast cuts the fraction off, so 99.9 shows as 99% and 100% appears only when it is
      // reached.
      std::string text = fmt::format("Converting {}%", static_cast<int>(job.percent));
      if (job.seconds_left) text += " \u00b7 " + clock_text(*job.seconds_left) + " left";
      return text + note;
    }
    case JobState::done:
      return (job.output_size ? "Done \u00b7 " + megabytes_text(*job.output_size) : std::string("Done")) + note;
    case JobState::failed: return "Failed: " + job.message;
    case JobState::cancelled: return "Cancelled";
    case JobState::skipped: return job.message.empty() ? std::string("Skipped") : "Skipped: " + job.message;
  }
  return {};
}

QueuePanel::QueuePanel(QueueHost& host)
    : host_(host),
      jobs_(read_queue(host.app_settings().document())),
      writer_(host.app_settings().file(), host.app_settings().document(),
              [poster = host.tk().poster(), alive = alive_, this](const std::string& error) {
                // The outcome is posted rather than handled where the writer reports it. It can
                // come up after the panel is gone, so the shared flag, which the destructor
                // clears, is checked before `this` is used.
                poster.post([alive, this, error] {
                  if (*alive) on_save_outcome(error);
                });
              }),
      runner_(host.tk().poster(), [this](const JobUpdate& update) { on_update(update); }, [this] { on_finished(); }) {
  // The widgets must exist before show_rows() can put rows into the table.
  build();
  show_rows();
}

QueuePanel::~QueuePanel() {
  *alive_ = false;
  if (ends_unkept_) keep();  // the writer's end writes it
  // A redraw left scheduled would call a command that works on this destroyed panel.
  if (redraw_scheduled_) tk().call({"after", "cancel", REDRAW_COMMAND});
}

// Creates the widgets in three parts: the table with its scrollbar, the edit buttons, and the run
// line with picker, start button and total. Buttons and events reach the panel through named Tcl
// commands, which are defined here as well.
void QueuePanel::build() {
  const std::string f = Q::frame;
  tk().must({"frame", f});
  tk().must({"pack", f, "-fill", "x", "-padx", "10", "-pady", "10"});
  tk().must({"label", f + ".label", "-text", "Queue:", "-font", "Arial 10 bold"});
  tk().must({"pack", f + ".label", "-anchor", "w", "-pady", "0 5"});
  // Tk 8.6 keeps a fixed row height: it is made to fit the font at any scaling.
  const int line = std::stoi(tk().must({"font", "metrics", "TkDefaultFont", "-linespace"}));
  // A quarter of the line height is added as room, in whole pixels: a line of 15 gives a row of 15
  // + 3 = 18.
  tk().must({"ttk::style", "configure", "Treeview", "-rowheight", std::to_string(line + line / 4)});
  tk().must({"frame", f + ".list"});
  tk().must({"pack", f + ".list", "-fill", "x"});
  // "browse" allows one selected row at a time. selected_index() relies on it, as it compares the
  // whole selection with a single job id.
  tk().must({"ttk::treeview", Q::rows, "-columns", "job state", "-height", "5", "-selectmode", "browse",
             "-yscrollcommand", f + ".list.scroll set"});
  tk().must({"ttk::scrollbar", f + ".list.scroll", "-orient", "vertical", "-command", std::string(Q::rows) + " yview"});
  const struct {
    const char* column;
    const char* heading;
    const char* width;
  } COLUMNS[] = {{"#0", "Input", "230"}, {"job", "Format / Profile", "190"}, {"state", "State", "250"}};
  for (const auto& column : COLUMNS) {
    tk().must({Q::rows, "heading", column.column, "-text", column.heading, "-anchor", "w"});
    tk().must({Q::rows, "column", column.column, "-width", column.width, "-stretch", "1"});
  }
  // The scrollbar is packed before the table, because pack hands out space in order: in a narrow
  // window the table shrinks and the scrollbar stays visible.
  tk().must({"pack", f + ".list.scroll", "-side", "right", "-fill", "y"});
  tk().must({"pack", Q::rows, "-side", "left", "-fill", "x", "-expand", "1"});

  tk().must({"frame", f + ".edit"});
  tk().must({"pack", f + ".edit", "-fill", "x", "-pady", "5 0"});
  tk().define_command("queue_add", [this] { add_current(); });
  tk().define_command("queue_add_folder", [this] { add_folder(); });
  tk().define_command("queue_remove", [this] { remove_selected(); });
  tk().define_command("queue_up", [this] { move_selected(-1); });
  tk().define_command("queue_down", [this] { move_selected(1); });
  tk().define_command("queue_retry", [this] { retry_selected(); });
  tk().define_command("queue_start", [this] { start_queue(); });
  tk().define_command(REDRAW_COMMAND, [this] { show_changes(); });
  tk().define_command("queue_selection_changed", [this] { show_edit_buttons(); });
  tk().must({"bind", Q::rows, "<<TreeviewSelect>>", "queue_selection_changed"});
  const struct {
    const char* path;
    const char* text;
    const char* command;
  } BUTTONS[] = {{Q::add_button, "Add to Queue", "queue_add"},   {Q::add_folder_button, "Add Folder", "queue_add_folder"},
                 {Q::remove_button, "Remove", "queue_remove"},   {Q::up_button, "Move Up", "queue_up"},
                 {Q::down_button, "Move Down", "queue_down"},    {Q::retry_button, "Retry", "queue_retry"}};
  for (const auto& button : BUTTONS) {
    tk().must({"ttk::button", button.path, "-text", button.text, "-command", button.command});
    tk().must({"pack", button.path, "-side", "left", "-padx", "0 4"});
  }

  tk().must({"frame", f + ".run"});
  tk().must({"pack", f + ".run", "-fill", "x", "-pady", "5 0"});
  tk().must({"label", f + ".run.parallel_label", "-text", "Parallel:"});
  tk().must({"pack", f + ".run.parallel_label", "-side", "left"});
  const std::optional<int> kept = read_parallel(host_.app_settings().document());
  // A kept count that is not among the choices, such as 5, is shown and used as it stands.
  tk().set_var(PARALLEL_VAR, kept ? std::to_string(*kept) : "auto");
  tk::Words choices{"list"};
  for (const char* choice : PARALLEL_CHOICES) choices.emplace_back(choice);
  // The choices go through Tcl's own "list" command, so that they arrive as one properly quoted
  // word.
  tk().must({"ttk::combobox", Q::parallel_dropdown, "-textvariable", PARALLEL_VAR, "-values", tk().must(choices),
             "-state", "readonly", "-width", "5"});
  tk().must({"pack", Q::parallel_dropdown, "-side", "left", "-padx", "4 10"});
  // The trace is set after the variable got its first value, so building the window does not count
  // as a choice of the user.
  tk().trace_writes(PARALLEL_VAR, [this] {
    const std::string chosen = tk().read_var(PARALLEL_VAR);
    const std::optional<int> count = chosen == "auto" ? std::nullopt : std::optional<int>(std::max(1, std::atoi(chosen.c_str())));
    host_.remember_choice(QUEUE_PARALLEL, parallel_value(count));
  });
  tk().must({"ttk::button", Q::start_button, "-text", "Start Queue", "-style", "Accent.TButton", "-command",
             "queue_start"});
  tk().must({"pack", Q::start_button, "-side", "left"});
  tk().must({"label", Q::total_label, "-text", "", "-font", "Arial 9", "-foreground", std::string(tamsor("text_dim"))});
  tk().must({"pack", Q::total_label, "-side", "left", "-padx", "10 0"});
}

void QueuePanel::show_rows() {
  // The children of the root item "" are all the rows, so the table is emptied before it is filled
  // in the order of jobs_.
  tk().must({Q::rows, "delete", tk().must({Q::rows, "children", ""})});
  for (const QueueJob& job : jobs_) insert_row(job);
  show_total();
}

// The job's id becomes the row's id, by which the row is later redrawn, moved, selected and
// deleted. Tk refuses an id the table already has, so ids must be unique in the queue.
void QueuePanel::insert_row(const QueueJob& job) {
  // The inner "list" keeps each column's text together; without it a profile name with spaces
  // would be split over the columns.
  tk().must({Q::rows, "insert", "", "end", "-id", job.id, "-text", job_name(job), "-values",
             tk().must({"list", job.format_name + " / " + job.profile, job_state_column(job)})});
}

// Rewrites the two value columns only, as the input name in the first column does not change while
// a job is queued.
void QueuePanel::show_row(const QueueJob& job) {
  tk().must({Q::rows, "item", job.id, "-values",
             tk().must({"list", job.format_name + " / " + job.profile, job_state_column(job)})});
}

void QueuePanel::show_total() {
  // A label given a new text is laid out and drawn again, with the window around it:
  // only a text that changed is given.
  std::string text = queue_total_text(jobs_, run_parallel_, running(), pace_);
  if (text == shown_total_) return;
  tk().must({Q::total_label, "configure", "-text", text});
  shown_total_ = std::move(text);
}

// Notes a row for the next redraw and starts the timer if none is pending. However many updates
// come within one interval, each row is noted once and drawn once, with the job's latest values.
void QueuePanel::mark_changed(const std::string& job_id) {
  if (std::find(changed_rows_.begin(), changed_rows_.end(), job_id) == changed_rows_.end()) {
    changed_rows_.push_back(job_id);
  }
  if (redraw_scheduled_) return;
  redraw_scheduled_ = true;
  tk().must({"after", std::to_string(QUEUE_REDRAW_MS), REDRAW_COMMAND});
}

void QueuePanel::show_changes() {
  // start_queue() and on_finished() call this directly, perhaps with a timer still pending;
  // without the cancel that timer would cause a second redraw. When the timer itself made the
  // call, there is nothing left to cancel.
  if (redraw_scheduled_) tk().call({"after", "cancel", REDRAW_COMMAND});
  redraw_scheduled_ = false;
  for (const std::string& id : changed_rows_) {
    // A job may have been removed since its row was noted; its id is then passed over.
    if (const QueueJob* job = find_job(id)) show_row(*job);
  }
  changed_rows_.clear();
  if (ends_unkept_) keep();
  show_total();
  std::string title = "Ostrimo";
  if (running()) {
    // Counts jobs over the whole queue, those ended in earlier runs included: one done, one
    // failed, one converting and two waiting give "Queue 2/5".
    const auto ended = std::count_if(jobs_.begin(), jobs_.end(), [](const QueueJob& j) {
      return j.state != JobState::waiting && j.state != JobState::converting;
    });
    title = fmt::format("Queue {}/{} - Ostrimo", ended, jobs_.size());
  }
  if (title != shown_title_) {
    tk().must({"wm", "title", ".", title});
    shown_title_ = std::move(title);
  }
  show_edit_buttons();
}

void QueuePanel::show_edit_buttons() {
  const auto index = selected_index();
  const bool converting = index && jobs_[*index].state == JobState::converting;
  for (const char* button : {Q::remove_button, Q::retry_button}) {
    // The state is asked first, and only a button whose state differs is configured, as this runs
    // at every redraw and every change of selection.
    const bool disabled = tk().must({button, "instate", "disabled"}) == "1";
    if (disabled != converting) tk().must({button, "configure", "-state", converting ? "disabled" : "normal"});
  }
}

// The pointer leads into jobs_ and holds only until a job is added, removed or moved. It is null
// for an id that is not in the queue.
QueueJob* QueuePanel::find_job(const std::string& job_id) {
  const auto found = std::find_if(jobs_.begin(), jobs_.end(), [&](const QueueJob& job) { return job.id == job_id; });
  return found == jobs_.end() ? nullptr : &*found;
}

// Clearing the flag and noting the time here lets on_update() tell whether an end still has to be
// kept and how long ago the last copy was handed over.
void QueuePanel::keep() {
  ends_unkept_ = false;
  last_kept_ = std::chrono::steady_clock::now();
  // A copy of the plain jobs is cheap; their document is made on the writer's thread.
  writer_.hand_over(QUEUE_JOBS, [jobs = jobs_] { return queue_value(jobs); });
}

void QueuePanel::on_save_outcome(const std::string& error) {
  if (error.empty()) {
    save_failure_shown_ = false;
    return;
  }
  // Said once, not at every change of the queue, until a write succeeds again.
  if (save_failure_shown_) return;
  save_failure_shown_ = true;
  host_.dialogs().show_warning(std::string(SETTINGS_NOT_SAVED_TITLE),
                               fmt::format("Could not save the queue: {}\n\nIts changes are kept only while "
                                           "this window is open.",
                                           error));
}

void QueuePanel::append(std::vector<QueueJob> added) {
  if (added.empty()) return;
  for (QueueJob& job : added) {
    // Ids are given one at a time, each after the job before it has joined the queue: with "job3"
    // as the highest, two added jobs become "job4" and "job5". An id a job brought along is
    // replaced.
    job.id = new_job_id(jobs_);
    jobs_.push_back(std::move(job));
    insert_row(jobs_.back());
  }
  keep();
  show_total();
}

// Several selected files go the way of a folder, with a job made for each. One file or none goes
// through current_job(), which gives nothing when there is nothing to add.
void QueuePanel::add_current() {
  const std::vector<std::string> selected = host_.selected_files();
  if (selected.size() > 1) {
    add_paths(selected);
    return;
  }
  const std::optional<QueueJob> job = host_.current_job();
  if (!job) return;  // nothing chosen: nothing to add
  append({*job});
}

void QueuePanel::add_folder() {
  const std::string folder = host_.shown_folder();
  if (!folder.empty()) add_paths({folder});
}

void QueuePanel::add_paths(const std::vector<std::string>& paths) {
  const auto files = list_batch_files(paths);
  if (!files) {
    host_.dialogs().show_error("Error", files.error().message);
    return;
  }
  std::vector<QueueJob> added;
  for (const ListedFile& file : *files) {
    // Files for which the host makes no job are left out, and the rest are still added.
    if (auto job = host_.job_for(file.path)) added.push_back(std::move(*job));
  }
  // Files were found but none gave a job, so the message below about finding no media files would
  // be untrue.
  if (added.empty() && !files->empty()) return;
  if (files->empty()) {
    host_.dialogs().show_info("Queue", "No media files found there.");
    return;
  }
  append(std::move(added));
}

std::optional<std::size_t> QueuePanel::selected_index() {
  const std::string id = tk().must({Q::rows, "selection"});
  const auto found = std::find_if(jobs_.begin(), jobs_.end(), [&](const QueueJob& job) { return job.id == id; });
  if (id.empty() || found == jobs_.end()) return std::nullopt;
  return static_cast<std::size_t>(found - jobs_.begin());
}

void QueuePanel::remove_selected() {
  const auto index = selected_index();
  if (!index || jobs_[*index].state == JobState::converting) return;
  // Copied, because the erase below destroys the job that holds it while the table still needs the
  // id.
  const std::string id = jobs_[*index].id;
  // A waiting job of a running queue is withdrawn before its turn comes; one the run
  // has just begun stays (the row shows it converting in a moment).
  if (running() && !runner_.withdraw(id)) return;
  jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(*index));
  keep();
  tk().must({Q::rows, "delete", id});
  show_total();
}

// Swaps the selected job with its neighbour, -1 for up and 1 for down. The order stays fixed
// during a run, and a move past either end does nothing.
void QueuePanel::move_selected(int step) {
  const auto index = selected_index();
  if (!index || running()) return;
  // Signed arithmetic, so that moving the first job up gives -1 and is caught below, where an
  // unsigned index would wrap to a huge number.
  const std::ptrdiff_t to = static_cast<std::ptrdiff_t>(*index) + step;
  if (to < 0 || to >= static_cast<std::ptrdiff_t>(jobs_.size())) return;
  std::swap(jobs_[*index], jobs_[static_cast<std::size_t>(to)]);
  keep();
  // After the swap the moved job stands at the new place, so its id is read there. Its row is then
  // moved, kept selected and scrolled into view, which lets the user press the button again.
  const std::string id = jobs_[static_cast<std::size_t>(to)].id;
  tk().must({Q::rows, "move", id, "", std::to_string(to)});
  tk().must({Q::rows, "selection", "set", id});
  tk().must({Q::rows, "see", id});
}

// Sets a failed, cancelled or skipped job back to waiting. A run gets its list of tasks when it
// starts, so a job retried meanwhile waits for the next start.
void QueuePanel::retry_selected() {
  const auto index = selected_index();
  if (!index) return;
  QueueJob& job = jobs_[*index];
  if (job.state != JobState::failed && job.state != JobState::cancelled && job.state != JobState::skipped) return;
  job.state = JobState::waiting;
  job.message.clear();
  keep();
  show_row(job);
  show_total();
  show_edit_buttons();
}

int QueuePanel::parallel_count() {
  const std::string chosen = tk().read_var(PARALLEL_VAR);
  if (chosen != "auto") return std::max(1, std::atoi(chosen.c_str()));
  // Only the video codec decides; the records point into the jobs.
  std::vector<CatalogueRecord> records;
  for (const QueueJob& job : jobs_) {
    // start_queue() calls this after tasks_for_run(), so jobs that were failed or skipped there no
    // longer weigh in the choice.
    if (job.state != JobState::waiting) continue;
    CatalogueRecord record{};
    record.video_codec = job.codecs.video_codec;
    records.push_back(record);
  }
  // The pointers are taken in a second pass, once the records are complete: while the vector still
  // grows, its records can move and earlier pointers would dangle.
  std::vector<const CatalogueRecord*> profiles;
  for (const CatalogueRecord& record : records) profiles.push_back(&record);
  return automatic_job_count(std::thread::hardware_concurrency(), profiles);
}

// Makes the tasks of a run from the waiting jobs: unusable ones are failed, outputs are named
// apart, jobs that would write over their input are failed, and the user is asked about outputs
// that exist. An empty result means there is nothing to run. Jobs are marked with their new state
// on the way, so the caller must keep and redraw the queue even then.
std::vector<QueueTask> QueuePanel::tasks_for_run() {
  std::vector<QueueTask> tasks;
  std::vector<std::size_t> existing;  // jobs whose output is there already
  for (std::size_t i = 0; i < jobs_.size(); ++i) {
    QueueJob& job = jobs_[i];
    if (job.state != JobState::waiting) continue;
    const FormatEntry* format = FORMATS.find(job.format_name);
    const auto profile = find_profile(host_.app_settings(), job.format_name, job.profile);
    if (!format || !profile) {
      job.state = JobState::failed;
      job.message = "Invalid format or profile selected.";
      mark_changed(job.id);
      continue;
    }
    const CodecFields& c = job.codecs;
    ConversionRequest request{job.input, job.output, job.format_name, job.profile, {},
                              CodecValues{c.video_codec, c.crf, c.preset, c.audio_codec, c.audio_bitrate},
                              FacePolicy::window};
    // An empty size means the profile's own quality. A text that cannot be read fails the job here
    // instead of quietly converting without a limit.
    if (!job.target_size.empty()) {
      request.target_bytes = parse_target_size(job.target_size);
      if (!request.target_bytes) {
        job.state = JobState::failed;
        job.message = "Target size must be a positive number of MB, such as 25 (or with KB or GB).";
        mark_changed(job.id);
        continue;
      }
    }
    const CatalogueChoice choice{format, *profile};
    // Tasks start out as having found their output free; only the user's consent below turns that
    // into a replacement.
    tasks.push_back({job.id, std::move(request), choice, ReplaceDecision::found_free});
  }
  // This comes before the checks on files, because a renamed output is the one that must be looked
  // for on disk.
  name_outputs_apart(tasks);
  // One plan per job for both checks. A job whose output is its own input fails here,
  // before the question about existing outputs, which would otherwise count that input
  // as an output to replace.
  std::vector<QueueTask> runnable;
  for (QueueTask& task : tasks) {
    const ConversionPlan plan = plan_conversion(task.request, task.choice);
    if (output_is_input(plan.input, plan.output)) {
      if (QueueJob* job = find_job(task.job_id)) {
        job->state = JobState::failed;
        job->message = OUTPUT_IS_INPUT_MESSAGE;
        mark_changed(job->id);
      }
      continue;
    }
    // The position is taken before the push, so it is the place the task is about to get in
    // runnable, which becomes tasks below.
    if (output_exists(plan.output)) existing.push_back(runnable.size());
    runnable.push_back(std::move(task));
  }
  tasks = std::move(runnable);
  if (existing.empty()) return tasks;
  const auto answer = host_.dialogs().choose(
      "Existing Outputs",
      fmt::format("{} of the queued outputs already exist. Replace them, skip their jobs, or ask for each?",
                  existing.size()),
      {"Replace All", "Skip All", "Ask Each", "Cancel"});
  // The answers 0 to 2 are the three ways to go on; 3 is Cancel, and closing the question without
  // an answer counts the same. Jobs failed by the checks above stay failed.
  if (!answer || *answer > 2) return {};  // no run: nothing is touched
  // The cast rests on the buttons standing in the order of the enumerators: Skip All is 1, as
  // skip_all is. Reordering one list means reordering the other.
  const auto choice = static_cast<ExistingOutputs>(*answer);
  std::vector<std::string> skipped;
  for (const std::size_t index : existing) {
    QueueTask& task = tasks[index];
    const std::string output = plan_conversion(task.request, task.choice).output;
    const bool replace =
        choice == ExistingOutputs::replace_all ||
        (choice == ExistingOutputs::ask_each &&
         host_.dialogs().ask_yes_no("Confirm Overwrite", fmt::format("{} already exists. Replace it?", output)));
    if (replace) task.replace = ReplaceDecision::replace;
    else skipped.push_back(task.job_id);
  }
  // Tasks are removed only after the loop, since the positions in existing would shift with each
  // removal.
  std::erase_if(tasks, [&](const QueueTask& task) {
    return std::find(skipped.begin(), skipped.end(), task.job_id) != skipped.end();
  });
  for (QueueJob& job : jobs_) {
    if (std::find(skipped.begin(), skipped.end(), job.id) != skipped.end()) {
      job.state = JobState::skipped;
      job.message = "output exists";
      mark_changed(job.id);
    }
  }
  return tasks;
}

void QueuePanel::name_outputs_apart(std::vector<QueueTask>& tasks) {
  // An output the window proposed (derived from the input) may be renamed as --batch
  // renames; one the user typed is kept as typed.
  std::vector<BatchInput> items;
  for (const QueueTask& task : tasks) {
    BatchInput item{task.request, {}};
    const std::string planned = plan_conversion(task.request, task.choice).output;
    const std::string derived =
        derive_output_path(task.request.input, std::nullopt, *task.choice.format, task.choice.profile, task.request.clip);
    // Leaving the output empty marks it as free to be renamed. The window always shows an output
    // name, so a proposed one is told from a typed one by comparing it with what would be derived
    // from the input.
    item.request.output = output_key(planned) == output_key(derived) ? std::nullopt : std::optional(planned);
    items.push_back(std::move(item));
  }
  const std::vector<OutputName> names = choose_output_names(
      items, std::nullopt,
      [&](const ConversionRequest& request) { return find_profile(host_.app_settings(), request.format_name, request.profile_name); });
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    // Only a task whose wanted output is already taken by another one gets a new name; the others
    // keep theirs.
    if (!names[i].taken_by || !names[i].output) continue;
    const std::string written = file_name(*names[i].output);
    tasks[i].request.output = written;
    // The tasks were made from jobs_ and no job is removed in between, so the search finds its
    // job.
    const auto job = std::find_if(jobs_.begin(), jobs_.end(), [&](const QueueJob& j) { return j.id == tasks[i].job_id; });
    job->output = written;
    mark_changed(job->id);
    job->message = fmt::format("writes {}: {} is also the output of {}", written, file_name(names[i].wanted),
                               file_name(normal_path(tasks[*names[i].taken_by].request.input)));
  }
}

// Starts a run of the waiting jobs. It does nothing while the queue or a single conversion is
// running or when no job waits, and it says so when ffmpeg is not on the search path.
void QueuePanel::start_queue() {
  if (running() || host_.single_conversion_running()) return;
  if (std::none_of(jobs_.begin(), jobs_.end(), [](const QueueJob& job) { return job.state == JobState::waiting; })) {
    return;
  }
  if (!platform::program_on_search_path(FFMPEG)) {
    host_.dialogs().show_error("Error", std::string(FFMPEG_NOT_FOUND_TEXT));
    return;
  }
  std::vector<QueueTask> tasks = tasks_for_run();
  // tasks_for_run() may have failed, skipped or renamed jobs, so the queue is kept even when no
  // task is left.
  keep();
  if (tasks.empty()) {
    show_changes();
    return;
  }
  run_parallel_ = parallel_count();
  // The pace is learned afresh in each run, so an earlier run's speed does not colour the new
  // estimates.
  pace_ = {};
  // The estimates are made before start(), which takes the tasks over.
  estimate(tasks);
  set_editing(false);
  host_.queue_running(true);
  runner_.start(std::move(tasks), run_parallel_);
  // Called after the start, so that running() already holds and the title and time left appear
  // without waiting for a first update.
  show_changes();
}

void QueuePanel::estimate(const std::vector<QueueTask>& tasks) {
  const std::unique_ptr<ConversionStats> stats = open_stats_store();
  for (const QueueTask& task : tasks) {
    QueueJob* job = find_job(task.job_id);
    if (!job) continue;
    // An estimate from an earlier run is dropped first, so that without a store or a usable answer
    // the job counts as unknown and expected_seconds() uses the average.
    job->estimated_seconds.reset();
    if (!stats) continue;
    const DurationEstimate estimate =
        stats->estimate_duration(task.request.input, task.request.format_name, task.request.profile_name);
    if (estimate.confidence != "none" && estimate.estimated_seconds > 0) {
      job->estimated_seconds = static_cast<double>(estimate.estimated_seconds);
    }
  }
}

// The order matters: the run is cancelled, its last reports are taken in, the ends they brought
// are kept, and only then is the writer flushed, so that the file holds them.
void QueuePanel::close() {
  cancel_queue();
  // What the run posted before it ended (a job done, the rest cancelled) still counts.
  tk().update();
  if (ends_unkept_) keep();
  writer_.flush();
}

void QueuePanel::cancel_queue() {
  if (!running()) return;
  runner_.cancel();
}

void QueuePanel::on_update(const JobUpdate& update) {
  QueueJob* job = find_job(update.job_id);
  if (!job) return;
  // Compared before the new state is written, since afterwards the two would be equal and no end
  // would be noticed.
  const bool state_changed = job->state != update.state;
  job->state = update.state;
  job->percent = update.percent;
  job->seconds_left = update.seconds_left;
  if (update.state != JobState::converting) {
    // A done job keeps its note (its output renamed); other ends say their own.
    if (update.state != JobState::done || !update.message.empty()) job->message = update.message;
    job->output_size = update.output_size;
    learn_pace(*job, update);
  }
  // The model follows at once; the row, the total and the title at the next redraw.
  // A job's end is kept so that a window that goes next never converts it again: at
  // once after a quiet spell (the writer then writes it at once too), and when ends
  // come thick and fast, at the next redraw, the ends of that time in one copy of the
  // queue. A start is not kept: a job kept converting is read back as waiting anyway.
  mark_changed(job->id);
  if (state_changed && update.state != JobState::converting) {
    ends_unkept_ = true;
    if (std::chrono::steady_clock::now() - last_kept_ >= std::chrono::milliseconds(QUEUE_REDRAW_MS)) keep();
  }
}

// Two finished jobs of 20 s and 30 s give an average of 25 s. The estimated sums take in only jobs
// that had an estimate, so that their ratio compares the same jobs: 20 s estimated and 40 s taken
// means twice as slow.
void QueuePanel::learn_pace(const QueueJob& job, const JobUpdate& end) {
  // Only jobs that converted tell the pace: a skipped or cancelled one took no time.
  if (end.state != JobState::done && end.state != JobState::failed) return;
  if (!end.elapsed_seconds) return;
  ++pace_.finished;
  pace_.finished_seconds += *end.elapsed_seconds;
  if (job.estimated_seconds) {
    pace_.estimated_seconds += *job.estimated_seconds;
    pace_.estimated_took += *end.elapsed_seconds;
  }
}

// The runner is joined before anything else, so that the controls come back and a new start
// becomes possible only once the old run has ended. The queue is then kept and drawn without
// waiting for a timer.
void QueuePanel::on_finished() {
  runner_.join_if_finished();
  set_editing(true);
  host_.queue_running(false);
  keep();
  show_changes();
  // Word that it is done, when the user looks elsewhere.
  announce_in_background(tk(), "The queue is done: " + queue_total_text(jobs_, 1, false, pace_));
}

// Switches only what must not change during a run: the order, the parallel count and the start
// button. Adding stays possible, and show_edit_buttons() looks after Remove and Retry.
void QueuePanel::set_editing(bool enabled) {
  const char* state = enabled ? "normal" : "disabled";
  for (const char* button : {Q::up_button, Q::down_button, Q::start_button}) {
    tk().must({button, "configure", "-state", state});
  }
  // The picker's enabled state is "readonly", which allows choosing from the list; "normal" would
  // also let the user type any text.
  tk().must({Q::parallel_dropdown, "configure", "-state", enabled ? "readonly" : "disabled"});
}

}  // namespace ostrimo::gui

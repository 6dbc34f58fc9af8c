// The main window: the input file, the file browser, the format and profile pickers
// with the custom-profile buttons and the description, the output name, the five
// editable codec fields, the progress display and Convert; and the handlers that
// keep them in step and remember the format and profile in the settings.
//
// Everything here runs on the window's thread.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "gui/custom_profiles.hpp"
#include "gui/queue_panel.hpp"
#include "gui/settings.hpp"
#include "gui/tk/dialogs.hpp"
#include "gui/tk/tk_session.hpp"
#include "gui/window_runner.hpp"

namespace ostrimo::gui {

class FileBrowser;

// The line under the progress bar: "Elapsed 0:12 · Time left 0:30 · Speed 1.5x", the
// time left at ffmpeg's speed (or at the pace so far when it gives none).
std::string progress_details_text(const ProgressShown& progress, double elapsed_seconds);

// A single conversion that ran longer than this many seconds has its end announced when
// the window is in the background.
inline constexpr double LONG_CONVERSION_SECONDS = 10.0;

// Tk names of the window's text variables.
struct WindowVariables {
  static constexpr const char* filename = "filename";
  static constexpr const char* format_var = "format_var";
  static constexpr const char* profile_var = "profile_var";
  static constexpr const char* profile_desc_var = "profile_desc_var";
  static constexpr const char* output_filename_var = "output_filename_var";
  static constexpr const char* video_codec_var = "video_codec_var";
  static constexpr const char* crf_var = "crf_var";
  static constexpr const char* preset_var = "preset_var";
  static constexpr const char* audio_codec_var = "audio_codec_var";
  static constexpr const char* audio_bitrate_var = "audio_bitrate_var";
  static constexpr const char* target_size_var = "target_size_var";
};

// Tk paths of the widgets other parts of the window refer to. The sections live in
// `content`, a frame shown inside `scroll_area`, a canvas that scrolls it when the
// window is lower than the sections need.
struct WindowWidgets {
  static constexpr const char* root = ".";
  static constexpr const char* scroll_area = ".scroll_area";
  static constexpr const char* scroll_bar = ".scroll_bar";
  static constexpr const char* content = ".main";
  static constexpr const char* filename_entry = ".main.input.row.entry";
  static constexpr const char* browse_button = ".main.input.row.browse";
  static constexpr const char* browser_container = ".main.browser";
  static constexpr const char* format_dropdown = ".main.format.dropdown";
  static constexpr const char* profile_dropdown = ".main.profile.row.dropdown";
  static constexpr const char* save_profile_btn = ".main.profile.row.save";
  static constexpr const char* edit_profile_btn = ".main.profile.row.edit";
  static constexpr const char* delete_profile_btn = ".main.profile.row.delete";
  static constexpr const char* description_label = ".main.profile.description";
  static constexpr const char* output_entry = ".main.output.entry";
  static constexpr const char* progress_bar = ".main.progress.bar";
  static constexpr const char* progress_label = ".main.progress.status";
  static constexpr const char* progress_details = ".main.progress.details";
  static constexpr const char* convert_button = ".main.actions.convert";
  static constexpr const char* cancel_button = ".main.actions.cancel";
  static constexpr const char* summary_label = ".main.summary";
};

class MainWindow final : public CustomProfileHost, public ConversionView, public QueueHost {
 public:
  // Builds the window in its start-up order, from loading the settings file to the
  // summary line (the event loop is the caller's: run_until_closed). Writes the
  // settings file during start-up. `tk` and `dialogs` must outlive the window.
  MainWindow(tk::TkSession& tk, tk::Dialogs& dialogs, std::string settings_file);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Fills the profile picker for the chosen format and selects the remembered profile
  // (or the first); gives the output name the format's extension.
  void on_format_change() override;
  // Fills the codec fields from the chosen profile and adapts the output name.
  void on_profile_change();
  // Shows the chosen profile's description.
  void update_description();
  // The write-trace handlers: the plain handler, then remember the choice and save.
  void on_format_change_with_save();
  void on_profile_change_with_save();
  // Takes the chosen input file and proposes "{stem}_converted{ext}" as output name.
  void on_file_selected(const std::string& path);
  // Files and folders dropped on the window: one file while the queue is empty becomes
  // the input, as picking it would; anything else goes into the queue.
  void on_files_dropped(const std::vector<std::string>& paths);
  // The Browse button: the system's file-open dialog.
  void browse_file_classic();
  // The Convert button: checks the choices, asks before replacing an existing output,
  // composes the argument list, disables the controls and starts the worker.
  void convert_file();
  // What the worker's posted calls do.
  void update_progress(const ProgressShown& progress) override;
  void show_result(const ResultDialog& dialog) override;
  void reset_ui() override;
  // The Cancel button beside Convert, shown while a conversion runs: stops ffmpeg,
  // removes what it wrote, resets the controls and says "Conversion cancelled".
  void cancel_conversion();
  // The window manager's close button: while a conversion runs, asks first whether to
  // stop it; a stopped conversion's partial output is removed before the window goes.
  void close_window();
  // Stops a conversion under way (its partial output removed) and closes without asking:
  // what a terminate request or Ctrl+C does, which nobody is there to answer.
  void stop_and_close();
  // Return in a field and Ctrl+Return anywhere in the main window: Convert, unless it
  // is disabled. One key press reaches several bindings; `serial` (the event's serial
  // number) makes it count once.
  void convert_from_keyboard(const std::string& serial, const std::string& widget);
  // Keeps the sections as wide as the visible area, as tall as that or as they need,
  // and the scroll region and scroll bar in step.
  void layout_scroll_area();
  // Scrolls the sections by wheel steps (positive: up) unless the pointer is over a
  // list that scrolls itself.
  void scroll_wheel(const std::string& widget, int steps);
  // Scrolls the sections so that a widget that got the keyboard focus is in view.
  void show_in_view(const std::string& widget);
  // Whether a conversion's worker has not been waited for yet.
  bool converting() const { return runner_.busy(); }
  // How long a single conversion runs before its end is announced when the window is
  // in the background (LONG_CONVERSION_SECONDS unless a test shortens it).
  void set_long_conversion_seconds(double seconds) { long_conversion_seconds_ = seconds; }

  // What the custom-profile commands use of the window.
  std::string format() override { return get(WindowVariables::format_var); }
  std::string profile() override { return get(WindowVariables::profile_var); }
  void set_profile(const std::string& display_name) override { set(WindowVariables::profile_var, display_name); }
  CodecFields codec_fields() override;
  AppSettings& app_settings() override { return app_settings_; }
  tk::Dialogs& dialogs() override { return dialogs_; }

  tk::TkSession& tk() override { return tk_; }
  // The browser panel.
  FileBrowser& file_browser() { return *file_browser_; }
  // The queue panel.
  QueuePanel& queue_panel() { return *queue_panel_; }
  // Waits until the choices and the queue as they are now are in the settings file.
  void flush_saves() {
    choices_writer_.flush();
    queue_panel_->flush_saves();
  }

  // What the queue panel uses of the window.
  void remember_choice(std::string_view key, const SettingsDocument& value) override;
  std::optional<QueueJob> current_job() override;
  std::optional<QueueJob> job_for(const std::string& input) override;
  std::vector<std::string> selected_files() override;
  std::string shown_folder() override;
  // A worker started by Convert that has not ended: Convert stays disabled until it has.
  bool single_conversion_running() override;
  void queue_running(bool running) override;

 private:
  void build_window();
  void build_scroll_area();
  void bind_keys();
  void remember_geometry();
  void on_choices_save_outcome(const std::string& error);
  // The choices shown now for `input`, with this output name.
  QueueJob job_with_choices(const std::string& input, const std::string& output);
  void propose_output_name(const std::string& path);
  void build_section(const std::string& frame, const std::string& title);
  void build_input_section();
  void build_browser();
  void build_format_section();
  void build_profile_picker();
  void build_description();
  void build_output_section();
  void build_advanced_settings();
  void build_progress_section();
  void build_convert_button();
  void build_summary_line();
  void set_state(const char* widget, const char* state);
  std::string get(const char* variable) { return tk_.read_var(variable); }
  void set(const char* variable, const std::string& value) { tk_.set_var(variable, value); }

  tk::TkSession& tk_;
  tk::Dialogs& dialogs_;
  AppSettings app_settings_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Saves the folder, format, profile, parallel count and geometry chosen, off the
  // window's thread.
  SettingsValueWriter choices_writer_;
  std::unique_ptr<FileBrowser> file_browser_;
  std::unique_ptr<QueuePanel> queue_panel_;
  bool save_failure_shown_ = false;  // a failed automatic save was reported; no more until one succeeds
  std::string last_event_serial_;    // of the key press that last ran convert_from_keyboard
  std::string output_folder_;        // where the running or last conversion writes
  std::chrono::steady_clock::time_point started_;  // of the running or last conversion
  double long_conversion_seconds_ = LONG_CONVERSION_SECONDS;
  bool succeeded_ = false;  // the last conversion succeeded: its full bar stays shown
  WindowRunner runner_;  // last: stopped before anything it reports to goes
};

}  // namespace ostrimo::gui

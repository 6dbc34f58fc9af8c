#include "gui/main_window.hpp"

#include <utility>

#include "catalogue/catalogue.hpp"
#include <fmt/format.h>

#include "common/path_text.hpp"
#include "conversion/conversion_request.hpp"
#include "gui/file_browser.hpp"
#include "gui/theme.hpp"
#include "platform/host_system.hpp"

namespace ostrimo::gui {
namespace {

using V = WindowVariables;
using W = WindowWidgets;

constexpr const char* CONVERTED_SUFFIX = "_converted";

// The Browse dialog's filters (made when asked: the command line never needs them).
std::vector<tk::FileType> open_file_types() {
  return {
      {"Video files", "*.mkv *.mp4 *.avi *.mov *.flv *.webm *.wmv *.m4v *.mpg *.mpeg"},
      {"Audio files", "*.mp3 *.wav *.flac *.aac *.m4a *.ogg *.wma"},
      {"All files", "*.*"},
  };
}

// The stem of a name or path: everything before the extension's dot.
std::string stem_of(const std::string& name) { return split_extension(name).stem; }

bool ends_with(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

MainWindow::MainWindow(tk::TkSession& tk, tk::Dialogs& dialogs, std::string settings_file)
    : tk_(tk),
      dialogs_(dialogs),
      app_settings_(load_settings(std::move(settings_file))),
      runner_(tk.poster(), *this) {
  build_window();
  apply_tamsor_theme([this](const TclWords& words) { return tk_.call(words).ok; });
  tk_.must({".", "configure", "-background", std::string(tamsor("bg"))});
  build_input_section();
  build_browser();
  build_format_section();
  tk_.trace_writes(V::format_var, [this] { on_format_change_with_save(); });
  build_profile_picker();
  tk_.trace_writes(V::profile_var, [this] { on_profile_change_with_save(); });
  build_description();
  build_output_section();
  build_advanced_settings();
  on_format_change();
  tk_.trace_writes(V::profile_var, [this] { update_description(); });
  build_progress_section();
  build_convert_button();
  build_summary_line();
}

MainWindow::~MainWindow() = default;

void MainWindow::build_window() {
  tk_.must({"wm", "title", ".", "Ostrimo"});
  tk_.must({"wm", "geometry", ".", "850x900"});
  tk_.must({"wm", "minsize", ".", "850", "900"});
  tk_.must({"wm", "resizable", ".", "1", "1"});
  // On Windows the title bars and the taskbar show the icon of the program's own file
  // instead of Tk's; a program file without one keeps Tk's.
  if (platform::HOST_IS_WINDOWS) tk_.call({"wm", "iconbitmap", ".", "-default", tk_.must({"info", "nameofexecutable"})});
  tk_.define_command("close_window", [this] { close_window(); });
  tk_.must({"wm", "protocol", ".", "WM_DELETE_WINDOW", "close_window"});
}

// A section of the window: a frame packed across it with its bold title on top.
void MainWindow::build_section(const std::string& frame, const std::string& title) {
  tk_.must({"frame", frame});
  tk_.must({"pack", frame, "-fill", "x", "-padx", "10", "-pady", "10"});
  tk_.must({"label", frame + ".label", "-text", title, "-font", "Arial 10 bold"});
  tk_.must({"pack", frame + ".label", "-anchor", "w", "-pady", "0 5"});
}

void MainWindow::build_input_section() {
  tk_.set_var(V::filename, "");
  build_section(".input", "Input File:");
  tk_.must({"frame", ".input.row"});
  tk_.must({"pack", ".input.row", "-fill", "x"});
  tk_.must({"entry", W::filename_entry, "-textvariable", V::filename, "-width", "70", "-font", "Arial 9"});
  tk_.must({"pack", W::filename_entry, "-side", "left", "-fill", "x", "-expand", "1", "-padx", "0 5"});
  tk_.define_command("browse_file_classic", [this] { browse_file_classic(); });
  tk_.must({"ttk::button", W::browse_button, "-text", "\xF0\x9F\x93\x84 Browse", "-width", "12", "-command",
            "browse_file_classic"});
  tk_.must({"pack", W::browse_button, "-side", "left", "-padx", "2"});
}

void MainWindow::build_browser() {
  tk_.must({"frame", W::browser_container});
  tk_.must({"pack", W::browser_container, "-fill", "both", "-expand", "0", "-padx", "10", "-pady", "5"});
  tk::TkSession& tk = tk_;
  BrowserHost host{tk, dialogs_, W::root, [this](const std::string& folder) {
                     app_settings_.set_text(LAST_PATH, folder);
                     save_settings(app_settings_);
                   }};
  file_browser_ = std::make_unique<FileBrowser>(
      std::move(host), [this](const std::string& path) { on_file_selected(path); }, V::filename,
      app_settings_.text(LAST_PATH));
  file_browser_->create_browser_ui(W::browser_container);
  file_browser_->refresh_view();
}

void MainWindow::build_format_section() {
  build_section(".format", "Output Format:");
  tk_.set_var(V::format_var, app_settings_.text(LAST_FORMAT).value_or("MP4"));
  tk::Words names{"list"};
  for (const FormatEntry& format : FORMATS) names.emplace_back(format.name);
  tk_.must({"ttk::combobox", W::format_dropdown, "-textvariable", V::format_var, "-values", tk_.must(names),
            "-state", "readonly", "-width", "70"});
  tk_.must({"pack", W::format_dropdown, "-fill", "x"});
}

void MainWindow::build_profile_picker() {
  build_section(".profile", "Encoding Profile:");
  tk_.must({"frame", ".profile.row"});
  tk_.must({"pack", ".profile.row", "-fill", "x"});
  tk_.set_var(V::profile_var, "");
  tk_.must({"ttk::combobox", W::profile_dropdown, "-textvariable", V::profile_var, "-values", "", "-state",
            "readonly", "-width", "50"});
  tk_.must({"pack", W::profile_dropdown, "-side", "left", "-fill", "x", "-expand", "1", "-padx", "0 5"});
  tk_.define_command("save_custom_profile", [this] { save_custom_profile(*this); });
  tk_.define_command("edit_custom_profile", [this] { edit_custom_profile(*this); });
  tk_.define_command("delete_custom_profile", [this] { delete_custom_profile(*this); });
  struct Button {
    const char* path;
    const char* text;
    const char* width;
    const char* command;
  };
  for (const Button& button : {
           Button{W::save_profile_btn, "\xE2\x9E\x95 Save Custom", "13", "save_custom_profile"},
           Button{W::edit_profile_btn, "\xE2\x9C\x8F\xEF\xB8\x8F Edit", "8", "edit_custom_profile"},
           Button{W::delete_profile_btn, "\xF0\x9F\x97\x91\xEF\xB8\x8F Delete", "8", "delete_custom_profile"},
       }) {
    tk_.must({"ttk::button", button.path, "-text", button.text, "-width", button.width, "-command", button.command});
    tk_.must({"pack", button.path, "-side", "left", "-padx", "2"});
  }
}

void MainWindow::build_description() {
  tk_.set_var(V::profile_desc_var, "");
  tk_.must({"label", W::description_label, "-textvariable", V::profile_desc_var, "-font", "Arial 8 italic",
            "-foreground", std::string(tamsor("text_dim"))});
  tk_.must({"pack", W::description_label, "-anchor", "w", "-pady", "5 0"});
}

void MainWindow::build_output_section() {
  build_section(".output", "Output Filename:");
  tk_.set_var(V::output_filename_var, "output.mp4");
  tk_.must({"entry", W::output_entry, "-textvariable", V::output_filename_var, "-width", "70", "-font", "Arial 9"});
  tk_.must({"pack", W::output_entry, "-fill", "x"});
  tk_.must({"label", ".output.hint", "-text", "(File will be saved in the same directory as input)", "-font",
            "Arial 8"});
  tk_.must({"pack", ".output.hint", "-anchor", "w", "-pady", "2 0"});
}

void MainWindow::build_advanced_settings() {
  tk_.must({"frame", ".advanced", "-relief", "groove", "-borderwidth", "2"});
  tk_.must({"pack", ".advanced", "-fill", "x", "-padx", "10", "-pady", "10"});
  tk_.must({"label", ".advanced.title", "-text", "Advanced Settings (editable):", "-font", "Arial 9 bold"});
  tk_.must({"grid", ".advanced.title", "-row", "0", "-column", "0", "-columnspan", "4", "-sticky", "w", "-padx",
            "5", "-pady", "5"});
  struct Field {
    const char* label;
    const char* variable;
    const char* row;
    const char* label_column;
    const char* entry_column;
  };
  for (const Field& field : {
           Field{"Video Codec:", V::video_codec_var, "1", "0", "1"},
           Field{"CRF:", V::crf_var, "1", "2", "3"},
           Field{"Preset:", V::preset_var, "2", "0", "1"},
           Field{"Audio Codec:", V::audio_codec_var, "2", "2", "3"},
           Field{"Audio Bitrate:", V::audio_bitrate_var, "3", "0", "1"},
       }) {
    const std::string label = std::string(".advanced.") + field.variable + "_label";
    const std::string entry = std::string(".advanced.") + field.variable;
    tk_.set_var(field.variable, "");
    tk_.must({"label", label, "-text", field.label});
    tk_.must({"grid", label, "-row", field.row, "-column", field.label_column, "-sticky", "e", "-padx", "5",
              "-pady", "3"});
    tk_.must({"entry", entry, "-textvariable", field.variable, "-width", "18"});
    tk_.must({"grid", entry, "-row", field.row, "-column", field.entry_column, "-padx", "5", "-pady", "3"});
  }
}

void MainWindow::build_progress_section() {
  build_section(".progress", "Conversion Progress:");
  tk_.must({"ttk::progressbar", W::progress_bar, "-length", "600", "-mode", "determinate", "-maximum", "100",
            "-value", "0"});
  tk_.must({"pack", W::progress_bar, "-fill", "x"});
  tk_.must({"label", W::progress_label, "-text", "", "-font", "Arial 9"});
  tk_.must({"pack", W::progress_label, "-pady", "5"});
}

void MainWindow::build_convert_button() {
  tk_.define_command("convert_file", [this] { convert_file(); });
  tk_.must({"ttk::button", W::convert_button, "-text", "Convert", "-width", "20", "-style", "Accent.TButton",
            "-command", "convert_file"});
  tk_.must({"pack", W::convert_button, "-pady", "15"});
}

void MainWindow::build_summary_line() {
  tk_.must({"label", ".summary", "-text",
            "Supports: WebM, MP4, MKV, AVI, MOV, FLV, GIF, Audio, Professional Audio, Image Sequences", "-font",
            "Arial 8", "-foreground", std::string(tamsor("text_dim"))});
  tk_.must({"pack", ".summary", "-pady", "0 10"});
}

void MainWindow::on_format_change() {
  const FormatEntry* format = FORMATS.find(get(V::format_var));
  if (!format) return;
  tk::Words names{"list"};
  for (const DisplayedProfile& profile : get_all_profiles(app_settings_, format->name)) {
    names.push_back(profile.display_name);
  }
  tk_.must({W::profile_dropdown, "configure", "-values", tk_.must(names)});
  if (names.size() > 1) {
    const std::string remembered = app_settings_.text(LAST_PROFILE).value_or("");
    const bool listed = std::find(names.begin() + 1, names.end(), remembered) != names.end();
    set(V::profile_var, listed ? remembered : names[1]);
  }
  set(V::output_filename_var, stem_of(get(V::output_filename_var)) + std::string(format->extension));
}

void MainWindow::on_profile_change() {
  const std::string format_name = get(V::format_var);
  const FormatEntry* format = FORMATS.find(format_name);
  const auto record = find_profile(app_settings_, format_name, get(V::profile_var));
  if (!format || !record) return;
  set(V::video_codec_var, record->video_codec);
  set(V::crf_var, record->crf);
  set(V::preset_var, record->preset);
  set(V::audio_codec_var, record->audio_codec);
  set(V::audio_bitrate_var, record->audio_bitrate);
  const std::string stem = stem_of(get(V::output_filename_var));
  if (!stem.empty() && !ends_with(stem, CONVERTED_SUFFIX)) {
    set(V::output_filename_var, stem + output_extension(*format, *record));
  }
}

void MainWindow::update_description() {
  const auto record = find_profile(app_settings_, get(V::format_var), get(V::profile_var));
  if (record) set(V::profile_desc_var, record->description);
}

void MainWindow::on_format_change_with_save() {
  on_format_change();
  app_settings_.set_text(LAST_FORMAT, get(V::format_var));
  save_settings(app_settings_);
}

void MainWindow::on_profile_change_with_save() {
  on_profile_change();
  const std::string profile = get(V::profile_var);
  app_settings_.set_text(LAST_PROFILE, profile);
  save_settings(app_settings_);
  const char* state = is_custom_display_name(profile) ? "normal" : "disabled";
  set_state(W::edit_profile_btn, state);
  set_state(W::delete_profile_btn, state);
}

void MainWindow::on_file_selected(const std::string& path) {
  set(V::filename, path);
  const std::string stem = stem_of(file_name(path));
  const std::string format_name = get(V::format_var);
  const FormatEntry* format = FORMATS.find(format_name);
  const auto record = find_profile(app_settings_, format_name, get(V::profile_var));
  if (format && record) set(V::output_filename_var, stem + CONVERTED_SUFFIX + output_extension(*format, *record));
}

void MainWindow::browse_file_classic() {
  std::string folder = file_browser_ ? file_browser_->current_path() : std::string();
  const std::string current = get(V::filename);
  if (folder.empty() && !current.empty()) folder = directory_of(normal_path(current));
  const std::string path = dialogs_.choose_file_to_open(folder, open_file_types());
  if (path.empty()) return;
  set(V::filename, path);
  if (file_browser_) file_browser_->set_path(path);
  on_file_selected(path);
}

void MainWindow::convert_file() {
  const std::string input = get(V::filename);
  if (input.empty()) {
    dialogs_.show_error("Error", "Please select a file first.");
    return;
  }
  const std::string format_name = get(V::format_var);
  const FormatEntry* format = FORMATS.find(format_name);
  const auto profile = find_profile(app_settings_, format_name, get(V::profile_var));
  if (!format || !profile) {
    dialogs_.show_error("Error", "Invalid format or profile selected.");
    return;
  }
  const std::string output_name = trimmed(get(V::output_filename_var));
  if (output_name.empty()) {
    dialogs_.show_error("Error", "Please provide an output filename.");
    return;
  }
  const std::string output = window_output_path(input, output_name, *format, *profile);
  const CodecFields typed = codec_fields();
  const CodecFields fields{trimmed(typed.video_codec), trimmed(typed.crf), trimmed(typed.preset),
                           trimmed(typed.audio_codec), trimmed(typed.audio_bitrate)};
  // ffmpeg is told "-y": the question is asked here, where it can be seen.
  const bool replace = output_exists(output);
  if (replace && !dialogs_.ask_yes_no("Confirm Overwrite", fmt::format("{} already exists. Replace it?", output))) {
    return;
  }
  for (const char* control : {W::convert_button, W::browse_button, W::format_dropdown, W::profile_dropdown}) {
    set_state(control, "disabled");
  }
  tk_.must({W::progress_label, "configure", "-text", "Starting conversion..."});
  runner_.start({input, output, window_argument_list(input, output, fields, *profile), replace, format_name});
}

void MainWindow::update_progress(double value) {
  tk_.must({W::progress_bar, "configure", "-value", fmt::format("{}", value)});
  tk_.must({W::progress_label, "configure", "-text", fmt::format("Converting: {}%", static_cast<int>(value))});
  tk_.must({"update", "idletasks"});
}

void MainWindow::show_result(const ResultDialog& dialog) {
  if (dialog.error) {
    dialogs_.show_error(dialog.title, dialog.text);
  } else {
    dialogs_.show_info(dialog.title, dialog.text);
  }
}

void MainWindow::reset_ui() {
  tk_.must({W::progress_bar, "configure", "-value", "0"});
  tk_.must({W::progress_label, "configure", "-text", ""});
  set_state(W::convert_button, "normal");
  set_state(W::browse_button, "normal");
  set_state(W::format_dropdown, "readonly");
  set_state(W::profile_dropdown, "readonly");
}

void MainWindow::close_window() {
  runner_.stop_and_discard();
  tk_.must({"destroy", "."});
}


CodecFields MainWindow::codec_fields() {
  return CodecFields{get(V::video_codec_var), get(V::crf_var), get(V::preset_var), get(V::audio_codec_var),
                     get(V::audio_bitrate_var)};
}

void MainWindow::set_state(const char* widget, const char* state) { tk_.must({widget, "configure", "-state", state}); }

}  // namespace ostrimo::gui

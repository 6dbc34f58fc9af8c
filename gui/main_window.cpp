/*
 * Builds the main window of the converter and links its Tcl variables, widgets and keys to the
 * conversion and the queue. Writes to the format, profile and filename variables fire traces,
 * which refill the profile list, the codec fields and the proposed output name and save the
 * choices. Convert reads those same variables, turns them into a request and then a plan, and
 * hands the plan to the runner; update_progress, show_result and reset_ui bring the run's state
 * back into the widgets. The queue panel shares the Convert and Cancel buttons with the single
 * conversion, so Convert's disabled state also tells whether something is running. The
 * constructor's order matters, since traces and key bindings rely on variables, widgets and
 * objects made before them.
 */
#include "gui/main_window.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <utility>

#include "catalogue/catalogue.hpp"
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/path_text.hpp"
#include "conversion/conversion_plan.hpp"
#include "conversion/conversion_request.hpp"
#include "conversion/sized_runner.hpp"
#include "conversion/system_media_tools.hpp"
#include "gui/file_browser.hpp"
#include "gui/desktop_word.hpp"
#include "gui/file_drop.hpp"
#include "gui/theme.hpp"
#include "gui/window_geometry.hpp"
#include "platform/host_system.hpp"
#include "platform/process_environment.hpp"
#include "platform/utf8_path.hpp"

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
  // The size is compared first: with a text shorter than the ending, the unsigned subtraction
  // would wrap round and compare() would throw.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}


}  // namespace

// Builds the line under the progress bar from the run's position and the seconds since it began.
// With 25 of 100 seconds done after 10 seconds, a speed of 2.5 gives 75 / 2.5 = 30 seconds left;
// without a speed the pace so far gives 75 * 10 / 25, also 30. The rest is held at zero or above,
// so a position past the total never gives a negative time.
std::string progress_details_text(const ProgressShown& progress, double elapsed) {
  std::string text = "Elapsed " + clock_text(elapsed);
  // The time left at ffmpeg's own speed, or else at the pace so far.
  const double rest = std::max(0.0, progress.total - progress.seconds);
  // Stays empty when there is no usable speed and either no position or no elapsed time, which
  // avoids dividing by zero; the text then shows --:-- for the time left.
  std::optional<double> left;
  if (progress.speed && *progress.speed > 0) left = rest / *progress.speed;
  else if (progress.seconds > 0 && elapsed > 0) left = rest * elapsed / progress.seconds;
  text += left ? " \u00b7 Time left " + clock_text(*left) : std::string(" \u00b7 Time left --:--");
  // Two significant digits: 2.53 is shown as 2.5x and 0.876 as 0.88x.
  if (progress.speed) text += fmt::format(" \u00b7 Speed {:.2g}x", *progress.speed);
  return text;
}

namespace {

// Whether `widget` is `ancestor` or lies inside it (Tk paths name their parents).
bool inside(const std::string& widget, const std::string& ancestor) {
  // The dot keeps siblings with a common beginning apart: .main.input.row lies inside .main.input,
  // but .main.input2 does not. The root "." cannot be asked about this way, as its children do not
  // start with two dots.
  return widget == ancestor || widget.starts_with(ancestor + ".");
}

// Pixels one wheel step scrolls, at 96 DPI.
constexpr double WHEEL_STEP_PIXELS = 40.0;

// What the choices' writer puts in place of a missing or damaged settings file: the
// document as loaded, without the queue, whose own writer keeps it (a copy as loaded
// would bring finished jobs back as waiting).
SettingsDocument choices_fallback(SettingsDocument document) {
  document.erase(std::string(QUEUE_JOBS));
  return document;
}

}  // namespace

MainWindow::MainWindow(tk::TkSession& tk, tk::Dialogs& dialogs, std::string settings_file)
    : tk_(tk),
      dialogs_(dialogs),
      app_settings_(load_settings(std::move(settings_file))),
      choices_writer_(app_settings_.file(), choices_fallback(app_settings_.document()),
                      [poster = tk.poster(), alive = alive_, this](const std::string& error) {
                        // The outcome goes through the poster, so it is handled in a turn of the
                        // event loop and may come up after the window object is gone. The closure
                        // therefore holds its own copy of the pointer to the alive flag and tests
                        // it before touching `this`.
                        poster.post([alive, this, error] {
                          if (*alive) on_choices_save_outcome(error);
                        });
                      }),
      runner_(tk.poster(), *this) {
  build_window();
  apply_tamsor_theme([this](const TclWords& words) { return tk_.call(words).ok; });
  tk_.must({".", "configure", "-background", std::string(tamsor("bg"))});
  build_scroll_area();
  build_input_section();
  build_browser();
  build_format_section();
  // Traced only after build_format_section has put the remembered format into the variable, so
  // that filling it at the start does not count as a choice. The profile variable's trace below
  // follows its own first write for the same reason.
  tk_.trace_writes(V::format_var, [this] { on_format_change_with_save(); });
  build_profile_picker();
  tk_.trace_writes(V::profile_var, [this] { on_profile_change_with_save(); });
  build_description();
  build_output_section();
  build_advanced_settings();
  // Fills the profile list for the starting format. It has to wait for the output and advanced
  // sections: it writes the output name and, through the profile trace, the codec fields, and
  // building those sections afterwards would reset them.
  on_format_change();
  tk_.trace_writes(V::profile_var, [this] { update_description(); });
  queue_panel_ = std::make_unique<QueuePanel>(*this);
  build_progress_section();
  build_convert_button();
  build_summary_line();
  // Covers paths typed into the field as well as picked ones, since the entry writes the same
  // variable.
  tk_.trace_writes(V::filename, [this] { propose_output_name(get(V::filename)); });
  // Needs the file browser, whose entry and lists get bindings of their own.
  bind_keys();
  // Comes after the queue panel is made, because a drop asks the panel for its jobs.
  accept_file_drops(tk_, W::root, [this](const std::vector<std::string>& paths) { on_files_dropped(paths); });
  // The sections' requested height is known only once Tk has arranged them, in idle
  // turns of the event loop, and a change of it alone brings no <Configure>.
  tk_.must({"update", "idletasks"});
  layout_scroll_area();
  tk_.must({"focus", W::filename_entry});
}

// Posted closures that still wait in the event loop see the flag and leave the destroyed window
// alone.
MainWindow::~MainWindow() { *alive_ = false; }

void MainWindow::build_window() {
  tk_.must({"wm", "title", ".", "Ostrimo"});
  const ScreenFacts screen{std::stoi(tk_.must({"winfo", "screenwidth", "."})),
                           std::stoi(tk_.must({"winfo", "screenheight", "."})),
                           std::stod(tk_.must({"tk", "scaling"}))};
  const WindowSizes sizes = window_sizes(screen);
  // The remembered geometry goes through fitted_geometry with this screen's sizes. When that
  // yields nothing, the default width and height are used without a position, which leaves the
  // placing to the window manager.
  const auto remembered = fitted_geometry(app_settings_.text(WINDOW_GEOMETRY).value_or(""), sizes);
  tk_.must({"wm", "geometry", ".", remembered.value_or(fmt::format("{}x{}", sizes.width, sizes.height))});
  tk_.must({"wm", "minsize", ".", std::to_string(sizes.min_width), std::to_string(sizes.min_height)});
  tk_.must({"wm", "resizable", ".", "1", "1"});
  // On Windows the title bars and the taskbar show the icon of the program's own file
  // instead of Tk's; a program file without one keeps Tk's.
  if (platform::HOST_IS_WINDOWS) tk_.call({"wm", "iconbitmap", ".", "-default", tk_.must({"info", "nameofexecutable"})});
  tk_.define_command("close_window", [this] { close_window(); });
  tk_.define_command("stop_and_close_window", [this] { stop_and_close(); });
  // Without this handler Tk would destroy the window at once, skipping the questions about running
  // work and the saving of the geometry.
  tk_.must({"wm", "protocol", ".", "WM_DELETE_WINDOW", "close_window"});
}

// The sections go into one frame shown in a canvas, so that a window lower than the
// sections need (a small screen, a large scaling) scrolls them and Convert stays within
// reach. The frame is the root's child, raised above the canvas that shows it.
void MainWindow::build_scroll_area() {
  // Tk's scaling is in pixels per point, a point being 1/72 inch, so times 72/96 it becomes the
  // ratio to 96 DPI. At 144 DPI the scaling is 2.0 and the factor 1.5, which makes a wheel step 60
  // pixels; below 96 DPI the factor stays 1.
  const double factor = std::max(1.0, std::stod(tk_.must({"tk", "scaling"})) * 72.0 / 96.0);
  // The scroll increment defines what one "unit" of scrolling is and makes the canvas stop at
  // whole multiples of it. scroll_wheel relies on the first, show_in_view on the second.
  tk_.must({"canvas", W::scroll_area, "-highlightthickness", "0", "-borderwidth", "0", "-background",
            std::string(tamsor("bg")), "-yscrollincrement", std::to_string(static_cast<int>(WHEEL_STEP_PIXELS * factor)),
            "-yscrollcommand", std::string(W::scroll_bar) + " set"});
  tk_.must({"ttk::scrollbar", W::scroll_bar, "-orient", "vertical", "-command", std::string(W::scroll_area) + " yview"});
  // ttk's scroll bars keep their 14 pixels at any scaling; they grow with it here.
  for (const char* style : {"Vertical.TScrollbar", "Horizontal.TScrollbar"}) {
    tk_.must({"ttk::style", "configure", style, "-arrowsize", std::to_string(static_cast<int>(14 * factor))});
  }
  tk_.must({"pack", W::scroll_area, "-side", "left", "-fill", "both", "-expand", "1"});
  tk_.must({"frame", W::content});
  tk_.must({"raise", W::content});
  // The tag "content" is how layout_scroll_area finds this canvas item again to resize it.
  tk_.must({W::scroll_area, "create", "window", "0", "0", "-anchor", "nw", "-window", W::content, "-tags", "content"});
  tk_.define_command("main_layout", [this] { layout_scroll_area(); });
  // Both events are needed: the canvas changes size with the window, the frame with what is in it,
  // and either can decide whether the scroll bar is wanted.
  tk_.must({"bind", W::scroll_area, "<Configure>", "main_layout"});
  tk_.must({"bind", W::content, "<Configure>", "main_layout"});
}

// A section of the window: a frame packed across it with its bold title on top.
void MainWindow::build_section(const std::string& frame, const std::string& title) {
  // Sections appear from top to bottom in the order they are built, as each is packed below the
  // last. The title takes the path `frame`.label, so a section must not use that name for a widget
  // of its own.
  tk_.must({"frame", frame});
  tk_.must({"pack", frame, "-fill", "x", "-padx", "10", "-pady", "10"});
  tk_.must({"label", frame + ".label", "-text", title, "-font", "Arial 10 bold"});
  tk_.must({"pack", frame + ".label", "-anchor", "w", "-pady", "0 5"});
}

void MainWindow::build_input_section() {
  tk_.set_var(V::filename, "");
  build_section(".main.input", "Input File:");
  tk_.must({"frame", ".main.input.row"});
  tk_.must({"pack", ".main.input.row", "-fill", "x"});
  tk_.must({"entry", W::filename_entry, "-textvariable", V::filename, "-width", "70", "-font", "Arial 9"});
  tk_.must({"pack", W::filename_entry, "-side", "left", "-fill", "x", "-expand", "1", "-padx", "0 5"});
  tk_.define_command("browse_file_classic", [this] { browse_file_classic(); });
  tk_.must({"ttk::button", W::browse_button, "-text", "\xF0\x9F\x93\x84 Browse", "-width", "12", "-command",
            "browse_file_classic"});
  tk_.must({"pack", W::browse_button, "-side", "left", "-padx", "2"});
}

void MainWindow::build_browser() {
  tk_.must({"frame", W::browser_container});
  // The browser takes the room the window has beyond what the sections need.
  tk_.must({"pack", W::browser_container, "-fill", "both", "-expand", "1", "-padx", "10", "-pady", "5"});
  tk::TkSession& tk = tk_;
  // Reports the browser's folder, which is saved as a choice and read back below as the starting
  // folder of the next session.
  BrowserHost host{tk, dialogs_, W::root, [this](const std::string& folder) {
                     remember_choice(LAST_PATH, folder);
                   }};
  file_browser_ = std::make_unique<FileBrowser>(
      std::move(host), [this](const std::string& path) { on_file_selected(path); }, V::filename,
      app_settings_.text(LAST_PATH));
  file_browser_->create_browser_ui(W::browser_container);
  file_browser_->refresh_view();
}

void MainWindow::build_format_section() {
  build_section(".main.format", "Output Format:");
  // MP4 is the format of a first start, or of settings that hold no format.
  tk_.set_var(V::format_var, app_settings_.text(LAST_FORMAT).value_or("MP4"));
  // The words form a Tcl `list` command whose result is passed on as one value. Tcl does the
  // quoting this way, so a format name with a space in it stays a single entry.
  tk::Words names{"list"};
  for (const FormatEntry& format : FORMATS) names.emplace_back(format.name);
  tk_.must({"ttk::combobox", W::format_dropdown, "-textvariable", V::format_var, "-values", tk_.must(names),
            "-state", "readonly", "-width", "70"});
  tk_.must({"pack", W::format_dropdown, "-fill", "x"});
}

void MainWindow::build_profile_picker() {
  build_section(".main.profile", "Encoding Profile:");
  tk_.must({"frame", ".main.profile.row"});
  tk_.must({"pack", ".main.profile.row", "-fill", "x"});
  tk_.set_var(V::profile_var, "");
  // The values stay empty until on_format_change fills them. "readonly" lets the user pick from
  // the list but not type a name that no profile has.
  tk_.must({"ttk::combobox", W::profile_dropdown, "-textvariable", V::profile_var, "-values", "", "-state",
            "readonly", "-width", "50"});
  tk_.must({"pack", W::profile_dropdown, "-side", "left", "-fill", "x", "-expand", "1", "-padx", "0 5"});
  // These three work on profiles through the window itself, which is passed as their argument.
  // Edit and Delete are switched on and off in on_profile_change_with_save.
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
  build_section(".main.output", "Output Filename:");
  // A starting name so that the stem is never missing: on_format_change keeps "output" and
  // replaces the extension with that of the format in use.
  tk_.set_var(V::output_filename_var, "output.mp4");
  tk_.must({"entry", W::output_entry, "-textvariable", V::output_filename_var, "-width", "70", "-font", "Arial 9"});
  tk_.must({"pack", W::output_entry, "-fill", "x"});
  tk_.must({"label", ".main.output.hint", "-text", "(File will be saved in the same directory as input)", "-font",
            "Arial 8"});
  tk_.must({"pack", ".main.output.hint", "-anchor", "w", "-pady", "2 0"});
}

void MainWindow::build_advanced_settings() {
  tk_.must({"frame", ".main.advanced", "-relief", "groove", "-borderwidth", "2"});
  tk_.must({"pack", ".main.advanced", "-fill", "x", "-padx", "10", "-pady", "10"});
  tk_.must({"label", ".main.advanced.title", "-text", "Advanced Settings (editable):", "-font", "Arial 9 bold"});
  tk_.must({"grid", ".main.advanced.title", "-row", "0", "-column", "0", "-columnspan", "4", "-sticky", "w", "-padx",
            "5", "-pady", "5"});
  struct Field {
    const char* label;
    const char* variable;
    const char* row;
    const char* label_column;
    const char* entry_column;
  };
  // Two label and entry pairs share each grid row, in columns 0 to 3. The variable's name is also
  // the last part of the entry's path, and bind_keys builds the same paths from the same names, so
  // the two places must change together.
  for (const Field& field : {
           Field{"Video Codec:", V::video_codec_var, "1", "0", "1"},
           Field{"CRF:", V::crf_var, "1", "2", "3"},
           Field{"Preset:", V::preset_var, "2", "0", "1"},
           Field{"Audio Codec:", V::audio_codec_var, "2", "2", "3"},
           Field{"Audio Bitrate:", V::audio_bitrate_var, "3", "0", "1"},
           // Empty: the profile's quality; a number of MB (or with KB, MB, GB): sized.
           Field{"Target size (MB):", V::target_size_var, "3", "2", "3"},
       }) {
    const std::string label = std::string(".main.advanced.") + field.variable + "_label";
    const std::string entry = std::string(".main.advanced.") + field.variable;
    tk_.set_var(field.variable, "");
    tk_.must({"label", label, "-text", field.label});
    tk_.must({"grid", label, "-row", field.row, "-column", field.label_column, "-sticky", "e", "-padx", "5",
              "-pady", "3"});
    tk_.must({"entry", entry, "-textvariable", field.variable, "-width", "18"});
    tk_.must({"grid", entry, "-row", field.row, "-column", field.entry_column, "-padx", "5", "-pady", "3"});
  }
}

void MainWindow::build_progress_section() {
  build_section(".main.progress", "Conversion Progress:");
  // With a maximum of 100 the bar takes percentages as they are.
  tk_.must({"ttk::progressbar", W::progress_bar, "-length", "600", "-mode", "determinate", "-maximum", "100",
            "-value", "0"});
  tk_.must({"pack", W::progress_bar, "-fill", "x"});
  tk_.must({"label", W::progress_label, "-text", "", "-font", "Arial 9"});
  tk_.must({"pack", W::progress_label, "-pady", "5 0"});
  tk_.must({"label", W::progress_details, "-text", "", "-font", "Arial 9", "-foreground",
            std::string(tamsor("text_dim"))});
  tk_.must({"pack", W::progress_details});
}

// Convert, and beside it while a conversion runs, Cancel.
void MainWindow::build_convert_button() {
  tk_.must({"frame", ".main.actions"});
  tk_.must({"pack", ".main.actions", "-pady", "15"});
  tk_.define_command("convert_file", [this] { convert_file(); });
  tk_.must({"ttk::button", W::convert_button, "-text", "Convert", "-width", "20", "-style", "Accent.TButton",
            "-command", "convert_file"});
  tk_.must({"pack", W::convert_button, "-side", "left"});
  tk_.define_command("cancel_conversion", [this] { cancel_conversion(); });
  // Made but not packed: the button comes into view when convert_file or queue_running packs it,
  // and goes when the work ends.
  tk_.must({"ttk::button", W::cancel_button, "-text", "Cancel", "-width", "12", "-command", "cancel_conversion"});
}

void MainWindow::build_summary_line() {
  tk_.must({"label", W::summary_label, "-text",
            "Supports: WebM, MP4, MKV, AVI, MOV, FLV, GIF, Audio, Professional Audio, Image Sequences", "-font",
            "Arial 8", "-foreground", std::string(tamsor("text_dim"))});
  tk_.must({"pack", W::summary_label, "-pady", "0 10"});
}

void MainWindow::bind_keys() {
  // Return presses the focused button, as Space does.
  for (const char* key : {"<Return>", "<KP_Enter>"}) tk_.must({"bind", "TButton", key, "%W invoke"});
  // Tk replaces %# with the event's serial number and %W with the widget. convert_from_keyboard
  // needs the first to recognise an event it has already handled.
  tk_.define_command("main_convert_key", [this](const tk::Words& args) {
    if (args.size() == 2) convert_from_keyboard(args[0], args[1]);
  });
  const std::string convert_key = "main_convert_key %# %W";
  // A binding on the root window also fires for the widgets inside it, so this one reaches them
  // without bindings of their own.
  tk_.must({"bind", ".", "<Control-Return>", convert_key});
  // Tk lets a <Return> binding match with Ctrl held too, so without this more specific one
  // Ctrl+Return would press the focused button instead of starting the conversion.
  tk_.must({"bind", "TButton", "<Control-Return>", convert_key});
  // Return in a field starts Convert; widgets with a Return of their own also take
  // Ctrl+Return, which their Return binding would otherwise catch first.
  std::vector<std::string> fields{W::filename_entry, W::output_entry};
  for (const char* variable : {V::video_codec_var, V::crf_var, V::preset_var, V::audio_codec_var, V::audio_bitrate_var}) {
    fields.push_back(std::string(".main.advanced.") + variable);
  }
  for (const std::string& field : fields) {
    tk_.must({"bind", field, "<Return>", convert_key});
    tk_.must({"bind", field, "<KP_Enter>", convert_key});
  }
  for (const std::string& own : {file_browser_->path_entry, file_browser_->folder_list, file_browser_->file_list}) {
    tk_.must({"bind", own, "<Control-Return>", convert_key});
  }
  // The wheel scrolls the sections; keyboard focus brings its widget into view.
  tk_.define_command("main_wheel", [this](const tk::Words& args) {
    if (args.size() == 2) scroll_wheel(args[0], std::stoi(args[1]));
  });
  // The size of %D differs between platforms, so just its sign is used: each event scrolls one
  // step, 1 for up and -1 for down. X11 in older Tk reports the wheel as buttons 4 and 5, bound
  // below to the same two values.
  tk_.must({"bind", "all", "<MouseWheel>", "main_wheel %W [expr {%D > 0 ? 1 : -1}]"});
  tk_.must({"bind", "all", "<Button-4>", "main_wheel %W 1"});
  tk_.must({"bind", "all", "<Button-5>", "main_wheel %W -1"});
  tk_.define_command("main_focus_in", [this](const tk::Words& args) {
    if (args.size() == 1) show_in_view(args[0]);
  });
  // The leading plus adds to whatever is already bound to focus changes for all widgets, where a
  // plain script would replace it.
  tk_.must({"bind", "all", "<FocusIn>", "+main_focus_in %W"});
}

// Lists the chosen format's profiles, selects one and gives the output name the format's
// extension. An unknown format name changes nothing.
void MainWindow::on_format_change() {
  const FormatEntry* format = FORMATS.find(get(V::format_var));
  if (!format) return;
  tk::Words names{"list"};
  for (const DisplayedProfile& profile : all_profiles(app_settings_, format->name)) {
    names.push_back(profile.display_name);
  }
  tk_.must({W::profile_dropdown, "configure", "-values", tk_.must(names)});
  // The first word is the Tcl command `list`, so profiles start at index 1 and a size of 1 means
  // there are none.
  if (names.size() > 1) {
    // The remembered profile is kept if this format has it, otherwise the first one is taken.
    // Writing the variable fires the profile trace, which fills the codec fields and saves the
    // name, so a switch to a format without the old profile replaces the remembered one.
    const std::string remembered = app_settings_.text(LAST_PROFILE).value_or("");
    const bool listed = std::find(names.begin() + 1, names.end(), remembered) != names.end();
    set(V::profile_var, listed ? remembered : names[1]);
  }
  set(V::output_filename_var, stem_of(get(V::output_filename_var)) + std::string(format->extension));
}

// Copies the profile's values into the advanced fields, overwriting whatever was typed there. If
// the format or the profile is not found, for example while the profile variable is still empty,
// the fields stay as they are.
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
  remember_choice(LAST_FORMAT, get(V::format_var));
}

void MainWindow::on_profile_change_with_save() {
  on_profile_change();
  const std::string profile = get(V::profile_var);
  remember_choice(LAST_PROFILE, profile);
  // Only the user's own profiles can be edited or deleted; for the built-in ones both buttons are
  // greyed out.
  const char* state = is_custom_display_name(profile) ? "normal" : "disabled";
  set_state(W::edit_profile_btn, state);
  set_state(W::delete_profile_btn, state);
}

void MainWindow::on_file_selected(const std::string& path) {
  set(V::filename, path);
  propose_output_name(path);
}

// "{stem}_converted{ext}" for an input path, picked or typed; a path that names no
// file yet (empty, or ending in a folder separator) leaves the output name alone.
void MainWindow::propose_output_name(const std::string& path) {
  // With /videos/trip.mov the file name is trip.mov and the stem trip, so a profile that writes
  // .mp4 proposes trip_converted.mp4. This runs at each change of the input path and replaces an
  // output name typed before it.
  const std::string stem = stem_of(file_name(path));
  if (stem.empty()) return;
  const std::string format_name = get(V::format_var);
  const FormatEntry* format = FORMATS.find(format_name);
  const auto record = find_profile(app_settings_, format_name, get(V::profile_var));
  if (format && record) set(V::output_filename_var, stem + CONVERTED_SUFFIX + output_extension(*format, *record));
}

void MainWindow::remember_choice(std::string_view key, const SettingsDocument& value) {
  // The settings in memory are updated at once, so that later reads such as the one in
  // on_format_change see the new value without waiting for the disk. The writer gets a function
  // with its own copy of the value, which later choices cannot alter.
  app_settings_.set_value(key, value);
  choices_writer_.hand_over(key, [value] { return value; });
}

void MainWindow::on_choices_save_outcome(const std::string& error) {
  if (error.empty()) {
    save_failure_shown_ = false;
    return;
  }
  // Said once, not at every folder or profile change, until a save succeeds again.
  if (save_failure_shown_) return;
  // Set before the box opens, so that another failure arriving while it is still up does not open
  // a second one.
  save_failure_shown_ = true;
  dialogs_.show_warning(std::string(SETTINGS_NOT_SAVED_TITLE),
                        fmt::format("Could not save settings: {}\n\nThe folder, format and profile chosen are "
                                    "remembered only while this window is open.",
                                    error));
}

void MainWindow::remember_geometry() {
  // Has to run while the window still exists, since Tk is asked for its current size and position.
  remember_choice(WINDOW_GEOMETRY, tk_.must({"wm", "geometry", "."}));
  // The window is closing: what is handed over is written before it goes (a failure
  // here has no one left to be shown to).
  choices_writer_.flush();
}

// Sizes the frame to the canvas and shows the scroll bar when the sections do not fit. With 600
// pixels visible and 820 needed, the frame becomes 820 high and the bar appears; with 900 visible
// it becomes 900, the bar goes, and the extra height is there for the browser, which is packed to
// expand.
void MainWindow::layout_scroll_area() {
  const int width = std::stoi(tk_.must({"winfo", "width", W::scroll_area}));
  const int visible = std::stoi(tk_.must({"winfo", "height", W::scroll_area}));
  // The requested height is used, not the actual one: the actual height is what this method sets,
  // so measuring it would keep the frame from shrinking again.
  const int needed = std::stoi(tk_.must({"winfo", "reqheight", W::content}));
  const int height = std::max(visible, needed);
  tk_.must({W::scroll_area, "itemconfigure", "content", "-width", std::to_string(width), "-height",
            std::to_string(height)});
  tk_.must({W::scroll_area, "configure", "-scrollregion", fmt::format("0 0 {} {}", width, height)});
  const bool shown = tk_.must({"winfo", "ismapped", W::scroll_bar}) == "1";
  if (needed > visible && !shown) {
    // Tk's packer hands out room in packing order. Placed before the canvas, the bar gets its
    // width first; after it, the expanding canvas could leave it none.
    tk_.must({"pack", W::scroll_bar, "-side", "right", "-fill", "y", "-before", W::scroll_area});
  } else if (needed <= visible && shown) {
    tk_.must({"pack", "forget", W::scroll_bar});
  }
}

void MainWindow::scroll_wheel(const std::string& widget, int steps) {
  // The wheel is bound for all widgets of the program, dialogs included, so events from outside
  // the sections are dropped here.
  if (!inside(widget, W::content) && widget != W::scroll_area) return;
  const std::string kind = tk_.must({"winfo", "class", widget});
  if (kind == "Listbox" || kind == "TCombobox" || kind == "Text") return;  // they scroll themselves
  // The sign is turned because a positive step means wheel up, while Tk scrolls down for positive
  // units.
  tk_.must({W::scroll_area, "yview", "scroll", std::to_string(-steps), "units"});
}

// Moves the canvas just far enough to show a widget that got the focus, for instance by Tab, and
// leaves it still when the widget is already in view.
void MainWindow::show_in_view(const std::string& widget) {
  if (!inside(widget, W::content) || widget == W::content) return;
  if (tk_.call({"winfo", "exists", widget}).text != "1") return;
  // Both positions are screen coordinates, so their difference is the widget's place within the
  // frame, however far the canvas is scrolled.
  const int top = std::stoi(tk_.must({"winfo", "rooty", widget})) - std::stoi(tk_.must({"winfo", "rooty", W::content}));
  const int bottom = top + std::stoi(tk_.must({"winfo", "height", widget}));
  // At least 1, as the new position is divided by it below.
  const int total = std::max(1, std::stoi(tk_.must({"winfo", "height", W::content})));
  const int view_top = static_cast<int>(std::stod(tk_.must({W::scroll_area, "canvasy", "0"})));
  const int view_height = std::stoi(tk_.must({"winfo", "height", W::scroll_area}));
  // The canvas moves in whole wheel steps: round away from the widget's edge.
  const int step = std::max(1, std::stoi(tk_.must({W::scroll_area, "cget", "-yscrollincrement"})));
  int new_top = view_top;
  // Rounds up so that the bottom edge is not cut off. With steps of 40, a view 500 high and a
  // widget from 610 to 640, 640 - 500 = 140 becomes 160, and the view then covers 160 to 660.
  if (bottom > view_top + view_height) new_top = (bottom - view_height + step - 1) / step * step;
  // Rounds down so that the top edge is not cut off: a top at 130 gives 120. Coming second, it
  // wins for a widget taller than the view, which is then shown from its top.
  if (top < new_top) new_top = top / step * step;
  if (new_top != view_top) {
    // Tk's moveto takes a fraction of the whole scroll region, whose height layout_scroll_area
    // keeps equal to the frame's.
    tk_.must({W::scroll_area, "yview", "moveto", fmt::format("{}", static_cast<double>(new_top) / total)});
  }
}

void MainWindow::convert_from_keyboard(const std::string& serial, const std::string& widget) {
  // One key press can arrive more than once: Ctrl+Return in a field matches the field's own
  // <Return> binding and the root's as well. Both carry the same serial number, so the second is
  // ignored and just one conversion starts.
  if (serial == last_event_serial_) return;
  last_event_serial_ = serial;
  if (tk_.call({"winfo", "toplevel", widget}).text != ".") return;  // a dialog of its own
  // Convert is disabled during a conversion or a queue run, and the keyboard must not get round
  // that.
  if (tk_.must({W::convert_button, "instate", "disabled"}) == "1") return;
  convert_file();
}

void MainWindow::on_files_dropped(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  // With an error code the check below returns false for a path that cannot be examined, instead
  // of throwing.
  std::error_code error;
  // A single file becomes the input when the queue is empty. Several paths, a folder, or anything
  // dropped while jobs are listed goes to the queue.
  if (paths.size() == 1 && queue_panel_->jobs().empty() &&
      std::filesystem::is_regular_file(platform::path_from_utf8(paths[0]), error)) {
    file_browser_->set_path(paths[0]);
    on_file_selected(paths[0]);
    return;
  }
  queue_panel_->add_paths(paths);
}

void MainWindow::browse_file_classic() {
  std::string folder = file_browser_ ? file_browser_->current_path() : std::string();
  const std::string current = get(V::filename);
  // Used when the browser has no folder to offer: the dialog then opens where the current input
  // lies.
  if (folder.empty() && !current.empty()) folder = directory_of(normal_path(current));
  const std::string path = dialogs_.choose_file_to_open(folder, open_file_types());
  // An empty path means that nothing was chosen, so the current input stays.
  if (path.empty()) return;
  set(V::filename, path);
  if (file_browser_) file_browser_->set_path(path);
  on_file_selected(path);
}

// Checks the fields, plans the conversion, asks about an existing output and then starts the
// runner. Each refusal shows a message and returns before any widget has changed, so the user can
// correct the entry and press Convert again.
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
  // The codec values come from the editable fields, not from the profile's record, so changes
  // typed there count.
  const CodecFields typed = codec_fields();
  const CodecValues codecs{trimmed(typed.video_codec), trimmed(typed.crf), trimmed(typed.preset),
                           trimmed(typed.audio_codec), trimmed(typed.audio_bitrate)};
  SystemMediaTools tools;
  // A short probe of the input's streams (ended after PROBE_TIME_LIMIT_SECONDS at
  // most), so the plan fits them: a 10-bit source, the tracks of a copy.
  ConversionRequest request{input,  output_name,       format_name,
                            get(V::profile_var), {}, codecs, FacePolicy::window,
                            probe_streams(tools, input, nullptr).value_or(std::vector<SourceStream>{})};
  // An empty field means no target size and leaves target_bytes unset. Text that cannot be read as
  // a size is refused rather than ignored, as the result would otherwise have an unexpected size.
  const std::string target_text = trimmed(get(V::target_size_var));
  if (!target_text.empty()) {
    request.target_bytes = parse_target_size(target_text);
    if (!request.target_bytes) {
      dialogs_.show_error("Error", "Target size must be a positive number of MB, such as 25 (or with KB or GB).");
      return;
    }
  }
  const auto sized = plan_for_target_size(tools, plan_conversion(request, {format, *profile}), request);
  if (!sized) {
    dialogs_.show_error("Error", fmt::format("{}", fmt::join(size_refusal_lines(sized.error(), format_name,
                                                                                 request.profile_name), "\n")));
    return;
  }
  const ConversionPlan& plan = *sized;
  // Every check that can refuse comes before the question, so nobody is asked about a
  // file that would not be written anyway.
  if (!platform::program_on_search_path(FFMPEG)) {
    dialogs_.show_error("Error", std::string(FFMPEG_NOT_FOUND_TEXT));
    return;
  }
  if (output_is_input(plan.input, plan.output)) {
    dialogs_.show_error("Error", fmt::format("The output would replace the input file:\n{}\n\nChoose another "
                                             "output filename.",
                                             plan.output));
    return;
  }
  // ffmpeg is told "-y": the question is asked here, where it can be seen.
  const bool replace = output_exists(plan.output);
  if (replace &&
      !dialogs_.ask_yes_no("Confirm Overwrite", fmt::format("{} already exists. Replace it?", plan.output))) {
    return;
  }
  // Keeps the input and the choices as they are during the run. Convert's disabled state is also
  // read by convert_from_keyboard and single_conversion_running, so it must be set before the
  // runner starts.
  for (const char* control : {W::convert_button, W::browse_button, W::format_dropdown, W::profile_dropdown}) {
    set_state(control, "disabled");
  }
  tk_.must({W::progress_label, "configure", "-text", "Starting conversion..."});
  tk_.must({W::progress_bar, "configure", "-value", "0"});
  tk_.must({W::progress_details, "configure", "-text", ""});
  tk_.must({"pack", W::cancel_button, "-side", "left", "-padx", "10 0"});
  // Kept for show_result, which refreshes the browser if it shows this folder. It is normalised in
  // the same way as the browser's path there, so that the two can be compared as text.
  output_folder_ = directory_of(normal_path(plan.output));
  started_ = std::chrono::steady_clock::now();
  succeeded_ = false;
  // Started last, when the labels, the start time and the flags are ready for its first report.
  // The decision passed along tells whether the user agreed to a replacement or the name was free
  // when checked.
  runner_.start({plan.input, plan.output, plan.args, replace ? ReplaceDecision::replace : ReplaceDecision::found_free,
                 format_name, plan.source_notes, plan.sized});
}

void MainWindow::update_progress(const ProgressShown& progress) {
  // Cuts off the fraction, so 99.9 is shown as 99% and 100% does not appear early.
  const int percent = static_cast<int>(progress.value);
  tk_.must({W::progress_bar, "configure", "-value", fmt::format("{}", progress.value)});
  tk_.must({W::progress_label, "configure", "-text", fmt::format("Converting: {}%", percent)});
  tk_.must({"wm", "title", ".", fmt::format("{}% - Ostrimo", percent)});
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  tk_.must({W::progress_details, "configure", "-text", progress_details_text(progress, elapsed)});
  // Draws the new values now without handling further user input, which a full update would do in
  // the middle of this call.
  tk_.must({"update", "idletasks"});
}

void MainWindow::show_result(const ResultDialog& dialog) {
  tk_.must({"wm", "title", ".", "Ostrimo"});
  // A long conversion's end is told to a user who turned to something else meanwhile.
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  if (elapsed > long_conversion_seconds_) {
    // Comes before the result box, because the box waits for the user, who may be looking at
    // another window.
    announce_in_background(tk_, dialog.error ? "The conversion failed" : "The conversion is done");
  }
  if (dialog.error) {
    dialogs_.show_error(dialog.title, dialog.text);
    return;
  }
  // The finished run is shown whole behind its box, and stays so until the next.
  succeeded_ = true;
  tk_.must({W::progress_bar, "configure", "-value", "100"});
  tk_.must({W::progress_label, "configure", "-text", "Completed: 100%"});
  tk_.must({W::progress_details, "configure", "-text", "Finished in " + clock_text(elapsed)});
  // The new file shows in the browser when it went to the folder shown there.
  if (file_browser_ && normal_path(file_browser_->current_path()) == output_folder_) file_browser_->refresh_view();
  dialogs_.show_info(dialog.title, dialog.text);
}

// Makes the window ready for the next conversion. After a success the full bar and the finishing
// time are left standing; after a failure or a cancel they are cleared.
void MainWindow::reset_ui() {
  if (!succeeded_) {
    tk_.must({W::progress_bar, "configure", "-value", "0"});
    tk_.must({W::progress_label, "configure", "-text", ""});
    tk_.must({W::progress_details, "configure", "-text", ""});
  }
  tk_.must({"wm", "title", ".", "Ostrimo"});
  tk_.call({"pack", "forget", W::cancel_button});
  set_state(W::convert_button, "normal");
  set_state(W::browse_button, "normal");
  // The two lists go back to "readonly", not "normal", which would let the user type names that do
  // not exist.
  set_state(W::format_dropdown, "readonly");
  set_state(W::profile_dropdown, "readonly");
}

void MainWindow::cancel_conversion() {
  // Cancel serves both kinds of work. A running queue is asked first and deals with its own job,
  // so the single conversion's clean-up below is not run for it.
  if (queue_panel_ && queue_panel_->running()) {
    queue_panel_->cancel_queue();
    return;
  }
  if (!runner_.busy()) return;
  runner_.stop_and_discard();
  succeeded_ = false;  // the run ended before its result was shown
  reset_ui();
  // Written after reset_ui, which clears both labels and would wipe the message.
  tk_.must({W::progress_details, "configure", "-text", ""});
  tk_.must({W::progress_label, "configure", "-text", "Conversion cancelled"});
}

// Asks before stopping a conversion or a queue; a No to either question returns with everything
// still running, since nothing is stopped until stop_and_close.
void MainWindow::close_window() {
  // A finished worker not yet waited for is no running conversion: Convert is enabled.
  const bool running = single_conversion_running();
  if (running && !dialogs_.ask_yes_no("Conversion Running", "A conversion is running. Stop it and quit?")) return;
  if (queue_panel_->running() &&
      !dialogs_.ask_yes_no("Queue Running", "The queue is running. Stop it and quit? Its jobs wait for the next start.")) {
    return;
  }
  stop_and_close();
}

// The work is stopped first, then the geometry is read and written to disk, and the window is
// destroyed last because reading the geometry needs it. No question is asked here; close_window
// does that.
void MainWindow::stop_and_close() {
  queue_panel_->close();
  runner_.stop_and_discard();
  remember_geometry();
  tk_.must({"destroy", "."});
}


// Takes a copy of the window's present choices, so later changes in the fields do not affect a job
// already made. The target size is kept as the text typed and is not checked here.
QueueJob MainWindow::job_with_choices(const std::string& input, const std::string& output) {
  const CodecFields typed = codec_fields();
  QueueJob job;
  job.input = input;
  job.output = output;
  job.format_name = get(V::format_var);
  job.profile = get(V::profile_var);
  job.codecs = {trimmed(typed.video_codec), trimmed(typed.crf), trimmed(typed.preset), trimmed(typed.audio_codec),
                trimmed(typed.audio_bitrate)};
  job.target_size = trimmed(get(V::target_size_var));
  return job;
}

std::optional<QueueJob> MainWindow::current_job() {
  const std::string input = get(V::filename);
  if (input.empty()) return std::nullopt;
  return job_with_choices(input, trimmed(get(V::output_filename_var)));
}

// Makes a job for any input with the window's choices, naming the output after that input and not
// after the output field. If the format or the profile is not found, the name goes without an
// extension.
std::optional<QueueJob> MainWindow::job_for(const std::string& input) {
  const std::string format_name = get(V::format_var);
  const FormatEntry* format = FORMATS.find(format_name);
  const auto record = find_profile(app_settings_, format_name, get(V::profile_var));
  const std::string stem = stem_of(file_name(input)) + CONVERTED_SUFFIX;
  return job_with_choices(input, format && record ? stem + output_extension(*format, *record) : stem);
}

bool MainWindow::single_conversion_running() {
  // A runner can still count as busy after its work is done, and the queue disables Convert too.
  // So a single conversion is running only if the runner is busy, the queue is not running and
  // Convert is disabled.
  return runner_.busy() && !queue_panel_->running() &&
         tk_.must({W::convert_button, "instate", "disabled"}) == "1";
}

std::vector<std::string> MainWindow::selected_files() { return file_browser_->selected_files(); }

std::string MainWindow::shown_folder() { return file_browser_->current_path(); }

// Disables just Convert, unlike convert_file: the input, format and profile stay usable while the
// queue runs.
void MainWindow::queue_running(bool running) {
  set_state(W::convert_button, running ? "disabled" : "normal");
  if (running) {
    tk_.must({"pack", W::cancel_button, "-side", "left", "-padx", "10 0"});
  } else {
    tk_.call({"pack", "forget", W::cancel_button});
  }
}

CodecFields MainWindow::codec_fields() {
  // The texts are returned as typed, spaces included; convert_file and job_with_choices trim them
  // before use.
  return CodecFields{get(V::video_codec_var), get(V::crf_var), get(V::preset_var), get(V::audio_codec_var),
                     get(V::audio_bitrate_var)};
}

void MainWindow::set_state(const char* widget, const char* state) { tk_.must({widget, "configure", "-state", state}); }

}  // namespace ostrimo::gui

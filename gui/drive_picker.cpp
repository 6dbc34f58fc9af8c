// The file browser's way to the top of the file system: "/" on systems without drive
// letters, a modal picker of the machine's drives on systems with them.
#include "gui/drive_list.hpp"
#include "gui/file_browser.hpp"
#include "gui/theme.hpp"
#include "gui/tk/dialogs.hpp"
#include "gui/tk/tk_session.hpp"

namespace ostrimo::gui {
namespace {

// The picker's palette: Tk palette options as widget options, with their colours.
struct PaletteEntry {
  std::string_view option;
  std::string_view colour;
};
constexpr PaletteEntry PICKER_PALETTE[] = {
    {"-background", tamsor("bg")},
    {"-foreground", tamsor("text")},
    {"-activebackground", tamsor("frame_hover")},
    {"-activeforeground", tamsor("text")},
    {"-selectbackground", tamsor("button")},
    {"-selectforeground", tamsor("text")},
    {"-highlightbackground", tamsor("bg")},
    {"-insertbackground", tamsor("text")},
};

std::string colour(std::string_view value) { return std::string(value); }

}  // namespace

void FileBrowser::show_drives() {
  if (!system_.drive_letters) {
    show_folder("/");
    return;
  }
  const std::vector<std::string> drives = find_drives(*system_.drives);
  if (drives.empty()) {
    host_.dialogs.show_warning(NO_DRIVES_TITLE, NO_DRIVES_MESSAGE);
    return;
  }
  build_drive_picker(drives);
  // The picker holds the input grab; its window, the rest of the application and
  // any box a refresh shows are served here until it is closed.
  // A grab needs a visible window.
  host_.tk.call({"tkwait", "visibility", drive_picker});
  host_.tk.call({"grab", "set", drive_picker});
  host_.tk.call({"tkwait", "window", drive_picker});
  drive_picker.clear();
  drive_picker_list.clear();
}

void FileBrowser::build_drive_picker(const std::vector<std::string>& drives) {
  const std::string picker = host_.parent == "." ? ".drive_picker" : host_.parent + ".drive_picker";
  host_.tk.call({"destroy", picker});
  drive_picker = picker;
  must({"toplevel", picker});
  must({"wm", "title", picker, "Select Drive"});
  must({"wm", "geometry", picker, "350x450"});
  must({"wm", "transient", picker, host_.parent});

  const std::string title = picker + ".title", count = picker + ".count", buttons = picker + ".buttons";
  const std::string select = buttons + ".select", cancel_button = buttons + ".cancel";
  drive_picker_list = picker + ".drives";
  must({"label", title, "-text", "Available Drives:", "-font", "Arial 11 bold"});
  must({"label", count, "-text", drive_count_text(drives.size()), "-font", "Arial 9"});
  must({"listbox", drive_picker_list, "-font", "Arial 11", "-height", "15", "-selectmode", "single"});
  must({"frame", buttons});
  host_.tk.define_command("browser_select_drive", [this] { select_drive(); });
  host_.tk.define_command("browser_cancel_drives", [this] { cancel(); });
  must({"button", select, "-text", "Select", "-font", "Arial 10 bold", "-width", "12", "-command",
        "browser_select_drive"});
  must({"button", cancel_button, "-text", "Cancel", "-font", "Arial 10", "-width", "12", "-command",
        "browser_cancel_drives"});

  // The palette reaches the picker's own widgets only, each the options it has; set
  // on the widgets themselves, it also outweighs the option database.
  for (const std::string& widget : {picker, title, count, drive_picker_list, buttons, select, cancel_button}) {
    for (const PaletteEntry& entry : PICKER_PALETTE)
      host_.tk.call({widget, "configure", std::string(entry.option), colour(entry.colour)});
  }
  must({count, "configure", "-foreground", colour(tamsor("text_dim"))});
  must({select, "configure", "-background", colour(tamsor("accent_green")), "-foreground", colour(tamsor("text")),
        "-activebackground", "#2bbf08"});
  must({cancel_button, "configure", "-background", colour(tamsor("button")), "-foreground", colour(tamsor("text")),
        "-activebackground", colour(tamsor("button_hover"))});

  must({"pack", title, "-pady", "10"});
  must({"pack", count});
  must({"pack", drive_picker_list, "-fill", "both", "-expand", "1", "-padx", "10", "-pady", "10"});
  must({"pack", buttons, "-pady", "10"});
  must({"pack", select, "-side", "left", "-padx", "5"});
  must({"pack", cancel_button, "-side", "left", "-padx", "5"});
  must({"bind", drive_picker_list, "<Double-Button-1>", "browser_select_drive"});

  std::vector<std::string> insert = {drive_picker_list, "insert", "end"};
  for (const std::string& row : drive_picker_rows(drives, *system_.drives)) insert.push_back(row);
  must(insert);
  if (const std::optional<std::size_t> current = preselected_drive(current_path_, drives)) {
    must({drive_picker_list, "selection", "set", std::to_string(*current)});
    must({drive_picker_list, "see", std::to_string(*current)});
  }
}

void FileBrowser::select_drive() {
  if (drive_picker_list.empty()) return;
  const std::optional<std::size_t> index = first_selected(drive_picker_list);
  if (!index) return;
  const std::optional<std::string> drive = drive_of_row(must({drive_picker_list, "get", std::to_string(*index)}));
  if (!drive) return;
  // The browser reports a drive that cannot be read while the picker is still open.
  const std::string picker = drive_picker;
  current_path_ = *drive;
  refresh_view();
  host_.tk.call({"destroy", picker});
}

void FileBrowser::cancel() {
  if (!drive_picker.empty()) host_.tk.call({"destroy", drive_picker});
}

}  // namespace ostrimo::gui

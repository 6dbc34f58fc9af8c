/*
 * Builds the browser panel from Tk widgets and keeps it in step with one current folder. Buttons,
 * keys and double-clicks run Tcl commands that call back into this object; those that change
 * folder store the new one and refill both lists. The row vectors are filled in the same order as
 * the lists, so a selected row number leads back to a full path. Choosing a file writes its path
 * to the host's variable and then calls the callback. The widgets must be created before the first
 * refresh, which writes into them.
 */
#include "gui/file_browser.hpp"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "common/path_text.hpp"
#include "common/utf8_text.hpp"
#include "gui/theme.hpp"
#include "gui/tk/dialogs.hpp"
#include "gui/tk/tk_session.hpp"
#include "platform/utf8_path.hpp"

namespace ostrimo::gui {
namespace {

namespace fs = std::filesystem;

// The Tk path of a child widget.
std::string child(const std::string& parent, const std::string& name) {
  // The root window's path is already a dot, so joining it like the others would give "..name". A
  // child of "." is ".name", a child of ".a" is ".a.name".
  return parent == "." ? "." + name : parent + "." + name;
}

bool is_folder(const std::string& path) {
  std::error_code ignored;
  // With the error code a missing or unreadable path counts as no folder, where the other overload
  // would throw.
  return fs::is_directory(platform::path_from_utf8(path), ignored);
}

}  // namespace

// The starting folder is worked out from the member system_, because the parameter has been moved
// from by then. This needs system_ to be declared before current_path_ in the class, since members
// are initialised in declaration order.
FileBrowser::FileBrowser(BrowserHost host, std::function<void(const std::string&)> on_select_callback,
                         std::string filename_var, const std::optional<std::string>& initial_path,
                         BrowserSystem system)
    : host_(std::move(host)),
      on_select_callback_(std::move(on_select_callback)),
      filename_var_(std::move(filename_var)),
      system_(std::move(system)),
      current_path_(initial_folder(initial_path, system_)) {}

std::string FileBrowser::must(const std::vector<std::string>& words) { return host_.tk.must(words); }

// The container must exist already. The rows are packed in the order they are built, which puts
// navigation at the top and the buttons at the bottom. The lists stay empty until refresh_view
// runs.
std::string FileBrowser::create_browser_ui(const std::string& container) {
  browser_frame = child(container, "browser_frame");
  must({"frame", browser_frame, "-relief", "sunken", "-borderwidth", "1"});
  build_navigation_row(child(browser_frame, "navigation"));
  build_lists_row(child(browser_frame, "lists"));
  build_buttons_row(child(browser_frame, "buttons"));
  must({"pack", browser_frame, "-fill", "both", "-expand", "1"});
  return browser_frame;
}

void FileBrowser::build_navigation_row(const std::string& frame) {
  must({"frame", frame});
  must({"pack", frame, "-fill", "x", "-padx", "5", "-pady", "5"});
  const std::string label = child(frame, "path_label");
  must({"label", label, "-text", "Path:", "-font", "Arial 9 bold"});
  must({"pack", label, "-side", "left", "-padx", "0 5"});

  // The variable holds the readable form for display, which can differ from the real path;
  // navigate_to_path allows for that.
  host_.tk.set_var(path_var, readable_utf8(current_path_));
  path_entry = child(frame, "path_entry");
  must({"entry", path_entry, "-textvariable", path_var, "-font", "Arial 9"});
  must({"pack", path_entry, "-side", "left", "-fill", "x", "-expand", "1", "-padx", "0 5"});
  host_.tk.define_command("browser_navigate_to_path", [this] { navigate_to_path(); });
  must({"bind", path_entry, "<Return>", "browser_navigate_to_path"});

  // The path member points at the field that receives the widget's Tk path, so one loop can fill
  // all three. Its address also tells the loop which button it is handling.
  struct Button {
    std::string* path;
    const char* name;
    const char* text;
    const char* width;
    const char* command;
    std::function<void()> action;
  };
  const Button buttons[] = {
      {&up_button, "up", "↑ Up", "5", "browser_go_up", [this] { go_up(); }},
      {&home_button, "home", "🏠 Home", "7", "browser_go_home", [this] { go_home(); }},
      {&drives_button, "drives", "💾 Drives", "8", "browser_show_drives", [this] { show_drives(); }},
  };
  for (const Button& button : buttons) {
    // Systems with drive letters reach their drives through Up at the top of a tree.
    if (system_.drive_letters && button.path == &drives_button) continue;
    *button.path = child(frame, button.name);
    // The action is copied into the command and holds this, so the panel must outlive the commands
    // and stay at its address.
    host_.tk.define_command(button.command, button.action);
    must({"ttk::button", *button.path, "-text", button.text, "-width", button.width, "-command", button.command});
    must({"pack", *button.path, "-side", "left", "-padx", "2"});
  }
}

// A heading over a list with its scroll bars; the list takes every pixel the column
// gets, across and down, and Return in it does what a double-click does.
void FileBrowser::build_list_column(const std::string& column, const std::string& heading, const std::string& list,
                                    const std::string& select_mode, const std::string& double_click_command) {
  const std::string label = child(column, "heading");
  must({"label", label, "-text", heading, "-font", "Arial 9 bold", "-anchor", "w"});
  must({"grid", label, "-row", "0", "-column", "0", "-columnspan", "2", "-sticky", "we"});
  const std::string scrollbar = child(column, "scrollbar");
  const std::string across = child(column, "xscrollbar");
  // The scroll commands are plain text until Tk runs them, so the list may name scroll bars that
  // are created just after it. Each side drives the other: the list moves the bar through "set",
  // the bar moves the list through "yview" or "xview".
  must({"listbox", list, "-font", "Arial 9", "-selectmode", select_mode, "-height", "5", "-width", "20",
        "-yscrollcommand", scrollbar + " set", "-xscrollcommand", across + " set"});
  must({"ttk::scrollbar", scrollbar, "-orient", "vertical", "-command", list + " yview"});
  must({"ttk::scrollbar", across, "-orient", "horizontal", "-command", list + " xview"});
  must({"grid", list, "-row", "1", "-column", "0", "-sticky", "nsew"});
  must({"grid", scrollbar, "-row", "1", "-column", "1", "-sticky", "ns"});
  must({"grid", across, "-row", "2", "-column", "0", "-sticky", "we"});
  // Only the list's row and column have weight, so they take all the extra space; without it the
  // list would stay at its requested 5 lines by 20 characters.
  must({"grid", "rowconfigure", column, "1", "-weight", "1"});
  must({"grid", "columnconfigure", column, "0", "-weight", "1"});
  must({"bind", list, "<Double-Button-1>", double_click_command});
  must({"bind", list, "<Return>", double_click_command});
  // Tk reports the keypad's Enter key under its own name, so the Return binding does not cover it.
  must({"bind", list, "<KP_Enter>", double_click_command});
}

void FileBrowser::build_lists_row(const std::string& frame) {
  must({"frame", frame});
  must({"pack", frame, "-fill", "both", "-expand", "1", "-padx", "5", "-pady", "5"});
  const std::string folder_column = child(frame, "folders");
  const std::string file_column = child(frame, "files");
  must({"frame", folder_column});
  must({"pack", folder_column, "-side", "left", "-fill", "both", "-expand", "1", "-padx", "0 3"});
  must({"frame", file_column});
  must({"pack", file_column, "-side", "left", "-fill", "both", "-expand", "1", "-padx", "3 0"});
  // Both paths must be set before the columns are built, because build_list_column creates the
  // lists under these names.
  folder_list = child(folder_column, "folder_list");
  file_list = child(file_column, "file_list");
  host_.tk.define_command("browser_folder_double_click", [this] { on_folder_double_click(); });
  host_.tk.define_command("browser_file_double_click", [this] { on_file_double_click(); });
  build_list_column(folder_column, "📁 Folders", folder_list, "single", "browser_folder_double_click");
  // Several files can be selected at once, which selected_files reads in full, while the folder
  // list allows a single row.
  build_list_column(file_column, "🎬 Media Files", file_list, "extended", "browser_file_double_click");
}

void FileBrowser::build_buttons_row(const std::string& frame) {
  must({"frame", frame});
  must({"pack", frame, "-fill", "x", "-padx", "5", "-pady", "5"});
  select_button = child(frame, "select");
  refresh_button = child(frame, "refresh");
  host_.tk.define_command("browser_select_current_file", [this] { select_current_file(); });
  host_.tk.define_command("browser_refresh_view", [this] { refresh_view(); });
  must({"ttk::button", select_button, "-text", "✓ Select File", "-style", "Accent.TButton", "-command",
        "browser_select_current_file"});
  must({"pack", select_button, "-side", "left", "-padx", "2"});
  must({"ttk::button", refresh_button, "-text", "Refresh", "-command", "browser_refresh_view"});
  must({"pack", refresh_button, "-side", "left", "-padx", "2"});
  // Starts empty and gets its text from refresh_view once a folder has been listed.
  file_count_label = child(frame, "file_count");
  must({"label", file_count_label, "-text", "", "-font", "Arial 8", "-foreground", std::string(tamsor("text_dim"))});
  must({"pack", file_count_label, "-side", "right", "-padx", "5"});
}

// Shows and remembers the folder before reading it, so a folder that cannot be read still becomes
// the current one. Lists and row vectors are emptied together ahead of the reading: after a
// failure no row of the previous folder is left to be picked under the new path.
void FileBrowser::refresh_view() {
  host_.tk.set_var(path_var, readable_utf8(current_path_));
  // The hook is optional, and calling an empty std::function would throw.
  if (host_.remember_folder) host_.remember_folder(current_path_);
  must({folder_list, "delete", "0", "end"});
  must({file_list, "delete", "0", "end"});
  folder_rows_.clear();
  file_rows_.clear();

  FolderListing listing = list_folder(current_path_, system_);
  if (listing.failure != FolderListing::Failure::none) {
    host_.dialogs.show_error("Error", listing_failure_message(listing));
    return;
  }
  folder_rows_ = std::move(listing.folder_rows);
  file_rows_ = std::move(listing.file_rows);
  // One insert per list, however long the folder.
  std::vector<std::string> insert = {folder_list, "insert", "end"};
  // Rows go in by vector order, so list row i is folder_rows_[i]. An empty folder leaves an insert
  // without elements, which Tk accepts.
  for (const FolderRow& row : folder_rows_) insert.push_back(row.text);
  must(insert);
  insert = {file_list, "insert", "end"};
  for (const FileRow& row : file_rows_) insert.push_back(row.text);
  must(insert);
  must({file_count_label, "configure", "-text", media_count_text(file_rows_.size())});
}

// Does not check the folder first; a failure shows up as the error box of refresh_view. Callers
// that want to stay where they are on a bad path must check before calling.
void FileBrowser::show_folder(const std::string& folder) {
  current_path_ = folder_text(folder, system_.drive_letters);
  refresh_view();
}

// A path to a file opens the folder that holds it. If the result is no folder, the panel stays as
// it is and shows no message.
void FileBrowser::set_path(const std::string& path) {
  std::string folder = folder_text(path, system_.drive_letters);
  std::error_code error;
  if (fs::is_regular_file(platform::path_from_utf8(folder), error)) folder = parent_folder(folder, system_.drive_letters);
  if (is_folder(folder)) show_folder(folder);
}

void FileBrowser::navigate_to_path() {
  std::string typed = host_.tk.read_var(path_var);
  // The field shows names that are not UTF-8 readably; unchanged, it still means the
  // folder shown.
  if (typed == readable_utf8(current_path_)) typed = current_path_;
  // Only a real folder reaches show_folder. After the other two outcomes the current folder and
  // its lists are kept, and the typed text stays in the field to be corrected.
  const FolderCheck check = check_folder(typed);
  switch (check.outcome) {
    case FolderCheck::Outcome::folder:
      show_folder(typed);
      break;
    case FolderCheck::Outcome::not_a_folder:
      host_.dialogs.show_error("Error", "Invalid directory path");
      break;
    case FolderCheck::Outcome::failed:
      host_.dialogs.show_error("Error", "Cannot navigate to path: " + check.failure_text);
      break;
  }
}

void FileBrowser::go_up() {
  const std::string parent = parent_folder(current_path_, system_.drive_letters);
  // A parent equal to the folder itself marks the top of the tree. There the drive picker opens on
  // systems with drive letters, and nothing happens on the others.
  if (parent != current_path_) {
    show_folder(parent);
  } else if (system_.drive_letters) {
    show_drives();
  }
}

void FileBrowser::go_home() { show_folder(system_.home); }

std::optional<std::size_t> FileBrowser::first_selected(const std::string& list) {
  // curselection lists the selected rows top to bottom.
  const std::string selection = must({list, "curselection"});
  std::size_t index = 0;
  const char* end = selection.data() + selection.size();
  // For "2 5 7" the number reading stops at the first blank and gives 2. With nothing selected the
  // text is empty, the reading fails and there is no index.
  if (std::from_chars(selection.data(), end, index).ec != std::errc()) return std::nullopt;
  return index;
}

void FileBrowser::on_folder_double_click() {
  const std::optional<std::size_t> index = first_selected(folder_list);
  if (!index) return;
  const std::string text = must({folder_list, "get", std::to_string(*index)});
  FolderRow row;
  // Comparing the text as well as the index makes sure the stored row is the one on screen before
  // its target is used. Otherwise the target is put together from the row's text and the current
  // folder.
  if (*index < folder_rows_.size() && folder_rows_[*index].text == text) {
    row = folder_rows_[*index];
  } else {  // a row this panel did not make: read it as a folder row
    row = {FolderRow::Kind::folder, text, join_folder(current_path_, folder_name_of_row(text), system_.drive_letters)};
  }
  // A drive is opened unchecked, so refresh_view reports one that cannot be read. A folder that
  // has gone since the listing is passed over silently.
  if (row.kind == FolderRow::Kind::drive) {
    show_folder(row.target);
  } else if (is_folder(row.target)) {
    show_folder(row.target);
  }
}

// Walks through a text such as "0 3 4": from_chars stops behind each number and the blanks are
// skipped before the next. The paths come out from top to bottom, and an index without a stored
// row is left out.
std::vector<std::string> FileBrowser::selected_files() {
  std::vector<std::string> paths;
  const std::string selection = must({file_list, "curselection"});
  const char* at = selection.data();
  const char* end = at + selection.size();
  while (at < end) {
    std::size_t index = 0;
    const auto read = std::from_chars(at, end, index);
    if (read.ec != std::errc()) break;
    if (index < file_rows_.size()) paths.push_back(file_rows_[index].path);
    at = read.ptr;
    while (at < end && *at == ' ') ++at;
  }
  return paths;
}

void FileBrowser::on_file_double_click() { select_current_file(); }

// Takes the topmost row even when several are selected. The row is matched by index and text as in
// on_folder_double_click, with the path rebuilt from the text if they disagree.
void FileBrowser::select_current_file() {
  const std::optional<std::size_t> index = first_selected(file_list);
  if (!index) return;
  const std::string text = must({file_list, "get", std::to_string(*index)});
  const std::string path = *index < file_rows_.size() && file_rows_[*index].text == text
                               ? file_rows_[*index].path
                               : join_folder(current_path_, file_name_of_row(text), system_.drive_letters);
  // A file that has disappeared since the listing changes neither the variable nor anything else.
  if (!path_exists(path)) return;
  // Set before the callback runs, so the callback already finds the new path in the variable.
  host_.tk.set_var(filename_var_, path);
  if (on_select_callback_) on_select_callback_(path);
}

}  // namespace ostrimo::gui

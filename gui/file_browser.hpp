// The file browser panel of the main window: a path field with Up, Home and Drives, a
// list of the current folder's sub-folders and one of its media files, Select File,
// Refresh and the media count; and the drive picker of systems with drive letters.
//
// Window thread only. Widget and variable names are given to Tk as single words; no
// file or folder name ever becomes part of a Tcl script.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/browser_listing.hpp"

namespace ostrimo::gui {

namespace tk {
class TkSession;
class Dialogs;
}  // namespace tk

// What the browser is given by the window that holds it.
struct BrowserHost {
  tk::TkSession& tk;
  tk::Dialogs& dialogs;
  // The main window's Tk path: the owner of the drive picker.
  std::string parent = ".";
  // Sets `last_path` of the settings document to the folder text and saves the
  // document; run at the start of every refresh.
  std::function<void(const std::string&)> remember_folder;
};

class FileBrowser {
 public:
  // Chooses the folder to show first (see initial_folder); builds no widget.
  // `filename_var` names the window's input-file variable, written with the path of
  // a selected file before `on_select_callback` is called with it.
  FileBrowser(BrowserHost host, std::function<void(const std::string&)> on_select_callback,
              std::string filename_var, const std::optional<std::string>& initial_path = std::nullopt,
              BrowserSystem system = this_system());
  FileBrowser(const FileBrowser&) = delete;
  FileBrowser& operator=(const FileBrowser&) = delete;

  // Builds the panel inside the container frame, packs its outer frame and gives the
  // frame's path. Fills no list: refresh_view does.
  std::string create_browser_ui(const std::string& container);

  // Shows current_path: writes the path field, remembers the folder in the settings,
  // then lists it; a failed read shows an error box and leaves both lists empty.
  void refresh_view();
  // Shows the folder of a path chosen elsewhere (a file's folder for a file); does
  // nothing, and says nothing, when that is no existing folder.
  void set_path(const std::string& path);

  // The panel's commands, as its widgets run them.
  void navigate_to_path();
  void go_up();
  void go_home();
  void on_folder_double_click();
  void on_file_double_click();
  void select_current_file();

  // Shows the top of the file system: "/" without drive letters; with them, a modal
  // picker of the machine's drives that returns once it is closed.
  void show_drives();
  // The picker's Select and Cancel.
  void select_drive();
  void cancel();

  // The paths of the media files selected in the list, top to bottom.
  std::vector<std::string> selected_files();

  // The folder shown, as the path field shows it (bytes as the system gave them).
  const std::string& current_path() const { return current_path_; }

  // Tk names of the panel's variable and widgets, for the window and for tests.
  const std::string path_var = "browser_path";
  std::string browser_frame, path_entry, folder_list, file_list, file_count_label, select_button,
      refresh_button, up_button, home_button, drives_button;
  // The open drive picker and its list (empty names while it is closed).
  std::string drive_picker, drive_picker_list;

 private:
  void show_folder(const std::string& folder);
  std::string must(const std::vector<std::string>& words);
  std::optional<std::size_t> first_selected(const std::string& list);
  void build_navigation_row(const std::string& frame);
  void build_lists_row(const std::string& frame);
  void build_buttons_row(const std::string& frame);
  void build_list_column(const std::string& column, const std::string& heading, const std::string& list,
                         const std::string& select_mode, const std::string& double_click_command);
  void build_drive_picker(const std::vector<std::string>& drives);

  BrowserHost host_;
  std::function<void(const std::string&)> on_select_callback_;
  std::string filename_var_;
  BrowserSystem system_;
  std::string current_path_;
  // The rows as listed, beside the lists' texts, so that a choice reaches the real
  // path even when the shown name is not the file's name byte for byte.
  std::vector<FolderRow> folder_rows_;
  std::vector<FileRow> file_rows_;
};

}  // namespace ostrimo::gui

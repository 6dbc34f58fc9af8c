// What the file browser panel shows of a folder, as plain values: the rows of its
// two lists, the count line and the messages of a failed read. The panel's widgets
// (file_browser.hpp) only put these texts on screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives.hpp"

namespace ostrimo::gui {

// The system the browser runs on: whether paths begin with drive letters, the drives
// (see platform/drives.hpp) and the user's home directory. Tests pass their own.
struct BrowserSystem {
  bool drive_letters = false;
  const platform::DriveSource* drives = nullptr;
  std::string home;
};

// This machine: platform::uses_drive_letters(), platform::system_drives(), the home
// directory.
BrowserSystem this_system();

// A folder-list row and where it leads. Whether it is a drive row is decided by how the
// listing made it, never by its text.
struct FolderRow {
  enum class Kind { drive, folder };
  Kind kind = Kind::folder;
  std::string text;    // "💾 {letter}:" or "📁 {name}" (name made readable)
  std::string target;  // the drive root "D:\" or the sub-folder's path, bytes as listed
};

// A file-list row and the file it stands for.
struct FileRow {
  std::string text;  // "{name} ({size:.1f} MB)" (name made readable)
  std::string path;  // the file's path, bytes as listed
};

struct FolderListing {
  enum class Failure { none, permission_denied, other };
  std::vector<FolderRow> folder_rows;  // drive rows first, then folders
  std::vector<FileRow> file_rows;      // one per media file
  Failure failure = Failure::none;
  std::string failure_text;  // the system's description of a failure
};

// The folder the browser opens in: the initial path when given, not empty and existing
// (as anything); otherwise, with drive letters, the first existing of home\Videos,
// home\Downloads, home and C:\ (C:\ when none exists); otherwise the home directory.
std::string initial_folder(const std::optional<std::string>& initial_path, const BrowserSystem& system);

// Reads the folder whose path text is `folder` and makes the rows: drive rows (only with
// drive letters, at a drive root), then folders, then media files, each group by
// lower-cased name, ties in listing order. A media file whose size cannot be read (a
// dangling link) is left out; any other failure of the read empties both lists and
// sets `failure`. Reads the file system; writes nothing.
FolderListing list_folder(const std::string& folder, const BrowserSystem& system);

// The drive rows of the folder list at a drive root ("C:\"): one for each other drive
// whose root exists, in descending letter order. None elsewhere.
std::vector<FolderRow> drive_rows(const std::string& folder, const platform::DriveSource& drives);

// The error box text of a failed listing: "Permission denied to access this folder" or
// "Error reading directory: {error}"; empty when nothing failed.
std::string listing_failure_message(const FolderListing& listing);

// "{count} media file(s)".
std::string media_count_text(std::size_t count);

// Whether a name that is not a folder's is a media file: its extension (from the last
// dot, unless that dot is first or last), lower-cased, is a media extension.
bool is_media_name(const std::string& name);

// "{name} ({size:.1f} MB)" with size = bytes / 1048576.
std::string file_row_text(const std::string& name, std::uintmax_t bytes);

// The file name of a file-list row: its text before the last " (" (the whole text
// when there is none).
std::string file_name_of_row(const std::string& row_text);

// The folder name of a folder row: its text without the leading "📁 ".
std::string folder_name_of_row(const std::string& row_text);

// The text of a folder path as the browser holds and shows it: repeated separators and
// "." components dropped, no trailing separator, "" as "."; with drive letters the text
// stays as given ("" still becomes ".").
std::string folder_text(const std::string& path, bool drive_letters);

// Whether the text is a drive root: three characters, the second a colon and the third
// a backslash ("C:\").
bool is_drive_root(const std::string& path);

// A folder text joined with a name: one separator between them ("\\" with drive
// letters, the system's otherwise); the folder "." gives the name alone.
std::string join_folder(const std::string& folder, const std::string& name, bool drive_letters);

// The textual parent of a folder text (no link resolution): "/a/b" gives "/a", "a"
// gives ".", and "/" and "." stay themselves; with drive letters "C:\a" gives "C:\"
// and a drive root stays itself.
std::string parent_folder(const std::string& folder, bool drive_letters);

// How a typed path fares as a folder to show.
struct FolderCheck {
  enum class Outcome { folder, not_a_folder, failed };
  Outcome outcome = Outcome::not_a_folder;
  std::string failure_text;  // the system's description when the check itself failed
};
// Looks the path up as typed (relative to the working directory). A missing path, a
// path through a non-folder and a link loop are simply no folder; other failures (a
// name too long, a refused search permission) are failures of the check.
FolderCheck check_folder(const std::string& path);

}  // namespace ostrimo::gui

/*
 * Turns a folder path into the rows, count and messages that a browser panel can show. list_folder
 * starts with the drive rows, reads and sorts the entries, then adds a row for each folder and for
 * each media name whose size is known; fail wipes the rows when the reading is refused. The other
 * functions work mostly on path texts: folder_text gives the form that join_folder and
 * parent_folder take, with "." for the working directory. BrowserSystem selects drive-letter or
 * plain path rules at run time.
 */
#include "gui/browser_listing.hpp"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "catalogue/catalogue.hpp"
#include "common/number_text.hpp"
#include "common/path_text.hpp"
#include "common/utf8_text.hpp"
#include "platform/file_locations.hpp"
#include "platform/folder_reader.hpp"
#include "platform/utf8_path.hpp"

namespace ostrimo::gui {
namespace {

// Constant data: nothing to build when the program starts.
constexpr std::string_view FOLDER_SIGN = "📁 ";
constexpr std::string_view DRIVE_SIGN = "💾 ";

bool is_permission_error(const std::error_code& error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

struct Entry {
  bool is_folder = false;
  // Made once per entry, so that sorting does not convert both names again in each comparison.
  std::string sort_key;  // the name in lower case
  std::string name;
};

void fail(FolderListing& listing, const std::error_code& error) {
  // Drive rows and rows already made for earlier entries go too, so a failed listing shows nothing
  // partial.
  listing.folder_rows.clear();
  listing.file_rows.clear();
  listing.failure = is_permission_error(error) ? FolderListing::Failure::permission_denied
                                               : FolderListing::Failure::other;
  listing.failure_text = error.message();
}

}  // namespace

BrowserSystem this_system() {
  return {platform::uses_drive_letters(), &platform::system_drives(), platform::home_directory()};
}

std::string initial_folder(const std::optional<std::string>& initial_path, const BrowserSystem& system) {
  if (initial_path && !initial_path->empty() && path_exists(*initial_path))
    return folder_text(*initial_path, system.drive_letters);
  if (!system.drive_letters) return folder_text(system.home, false);
  const std::string candidates[] = {join_folder(system.home, "Videos", true),
                                    join_folder(system.home, "Downloads", true), system.home};
  for (const std::string& candidate : candidates) {
    // With an empty home the joined candidates would be the bare names "Videos" and "Downloads",
    // which would be looked up in the working directory.
    if (!system.home.empty() && path_exists(candidate)) return candidate;
  }
  return "C:\\";
}

std::vector<FolderRow> drive_rows(const std::string& folder, const platform::DriveSource& drives) {
  std::vector<FolderRow> rows;
  if (!is_drive_root(folder)) return rows;
  for (char letter = 'Z'; letter >= 'A'; --letter) {
    const std::string root = std::string(1, letter) + ":\\";
    // The folder is compared as text, so at "c:\" the drive C: is offered as well.
    if (root != folder && drives.root_exists(root))
      rows.push_back({FolderRow::Kind::drive, std::string(DRIVE_SIGN) + letter + ":", root});
  }
  return rows;
}

FolderListing list_folder(const std::string& folder, const BrowserSystem& system) {
  FolderListing listing;
  // The drive rows go in before the folder is read and stay out of the sort below, which keeps
  // them at the top.
  if (system.drive_letters && system.drives) listing.folder_rows = drive_rows(folder, *system.drives);
  platform::FolderReader reader(folder);
  std::vector<platform::FolderEntry> read;
  if (!reader.read_all(read)) {
    fail(listing, reader.error());
    return listing;
  }
  std::vector<Entry> entries;
  entries.reserve(read.size());
  for (platform::FolderEntry& entry : read) {
    std::string key = to_lower_text(entry.name);
    entries.push_back({entry.is_folder, std::move(key), std::move(entry.name)});
  }
  // The sort must be stable: "clip.mp4" and "CLIP.mp4" have equal keys and keep the order in which
  // they were read.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.is_folder != b.is_folder) return a.is_folder;
    return a.sort_key < b.sort_key;
  });
  for (const Entry& entry : entries) {
    if (entry.is_folder) {
      listing.folder_rows.push_back({FolderRow::Kind::folder, std::string(FOLDER_SIGN) + readable_utf8(entry.name),
                                     join_folder(folder, entry.name, system.drive_letters)});
      continue;
    }
    // The name is tested before the size is asked for, so a file that is not media cannot make the
    // listing fail.
    if (!is_media_name(entry.name)) continue;
    std::error_code error;
    const std::optional<std::uintmax_t> bytes = reader.size_of(entry.name, error);
    // A file that cannot be searched for makes the folder unreadable as a whole; one
    // whose size is gone (a dangling link, a file deleted meanwhile) is left out.
    if (is_permission_error(error)) {
      fail(listing, error);
      return listing;
    }
    if (bytes) {
      listing.file_rows.push_back({file_row_text(readable_utf8(entry.name), *bytes),
                                   join_folder(folder, entry.name, system.drive_letters)});
    }
  }
  return listing;
}

std::string listing_failure_message(const FolderListing& listing) {
  switch (listing.failure) {
    case FolderListing::Failure::permission_denied:
      return "Permission denied to access this folder";
    case FolderListing::Failure::other:
      return "Error reading directory: " + listing.failure_text;
    case FolderListing::Failure::none:
      break;
  }
  return "";
}

std::string media_count_text(std::size_t count) { return integer_text(static_cast<std::int64_t>(count)) + " media file(s)"; }

bool is_media_name(const std::string& name) { return ostrimo::is_media_name(name); }

std::string file_row_text(const std::string& name, std::uintmax_t bytes) {
  return name + " (" + fixed_text(static_cast<double>(bytes) / 1048576.0, 1) + " MB)";
}

std::string file_name_of_row(const std::string& row_text) {
  // The last " (" starts the size, because a name may hold one itself: "Trip (part 2).mp4 (1.5
  // MB)" gives "Trip (part 2).mp4".
  const auto suffix = row_text.rfind(" (");
  return suffix == std::string::npos ? row_text : row_text.substr(0, suffix);
}

std::string folder_name_of_row(const std::string& row_text) {
  return row_text.starts_with(FOLDER_SIGN) ? row_text.substr(FOLDER_SIGN.size()) : row_text;
}

std::string folder_text(const std::string& path, bool drive_letters) {
  if (path.empty()) return ".";
  return drive_letters ? path : normal_path(path);
}

bool is_drive_root(const std::string& path) { return path.size() == 3 && path[1] == ':' && path[2] == '\\'; }

std::string join_folder(const std::string& folder, const std::string& name, bool drive_letters) {
  if (folder == ".") return name;
  if (!drive_letters) return join_path(folder, name);
  if (folder.empty()) return name;
  const char last = folder.back();
  // A drive root already ends in a separator: "C:\" and "x" give "C:\x", while "C:\a" and "x" give
  // "C:\a\x".
  return last == '\\' || last == '/' ? folder + name : folder + "\\" + name;
}

std::string parent_folder(const std::string& folder, bool drive_letters) {
  if (drive_letters && is_drive_root(folder)) return folder;
  const auto separator = drive_letters ? folder.find_last_of("\\/") : folder.rfind('/');
  if (separator == std::string::npos) return ".";
  // The separator itself is the parent here: "/a" gives "/", not an empty text.
  if (separator == 0) return folder.substr(0, 1);
  std::string parent = folder.substr(0, separator);
  // "C:\Users" is cut to "C:", which on Windows means the current folder of that drive, so the
  // backslash is put back to give the root.
  if (drive_letters && parent.size() == 2 && parent[1] == ':') parent += '\\';
  return parent;
}

FolderCheck check_folder(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(platform::path_from_utf8(path.empty() ? "." : path), error);
  // A missing path ends as not_a_folder on either way out: is_directory is false for it when no
  // error is set, and the list below takes its error codes.
  if (!error) return {fs::is_directory(status) ? FolderCheck::Outcome::folder : FolderCheck::Outcome::not_a_folder, ""};
  if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
      error == std::errc::too_many_symbolic_link_levels || error == std::errc::bad_file_descriptor)
    return {FolderCheck::Outcome::not_a_folder, ""};
  return {FolderCheck::Outcome::failed, error.message()};
}

}  // namespace ostrimo::gui

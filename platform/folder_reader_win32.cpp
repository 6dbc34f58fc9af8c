/*
 * Lists a folder with the standard directory iterator and keeps the path to look up sizes later.
 * Both live in an OpenFolder on the heap, owned through the opaque handle and freed by the
 * destructor. A failed opening leaves the handle null, which the other methods test first.
 */
#include "platform/folder_reader.hpp"

#include <filesystem>

#include "platform/utf8_path.hpp"

namespace ostrimo::platform {
namespace {

namespace fs = std::filesystem;

// Windows has no folder handle to look names up against; the folder's path stands in.
struct OpenFolder {
  fs::path path;
  // Advances as read_all() goes, so the entries are handed out once.
  fs::directory_iterator entries;
};

OpenFolder* as_folder(void* handle) { return static_cast<OpenFolder*>(handle); }

}  // namespace

FolderReader::FolderReader(const std::string& folder) {
  auto* open = new OpenFolder{path_from_utf8(folder), {}};
  open->entries = fs::directory_iterator(open->path, error_);
  if (error_) {
    delete open;
  } else {
    handle_ = open;
  }
}

FolderReader::~FolderReader() { delete as_folder(handle_); }

bool FolderReader::read_all(std::vector<FolderEntry>& entries) {
  if (!handle_) return false;
  auto& it = as_folder(handle_)->entries;
  // A failed increment sets `error_` and turns the iterator into the end, so the loop stops and
  // the return value reports the failure.
  for (; it != fs::directory_iterator(); it.increment(error_)) {
    // Kept apart from `error_`: an entry whose type cannot be read is listed as no folder and does
    // not fail the whole listing.
    std::error_code type_error;
    entries.push_back({path_to_utf8(it->path().filename()), it->is_directory(type_error)});
  }
  return !error_;
}

std::optional<std::uintmax_t> FolderReader::size_of(const std::string& name, std::error_code& error) const {
  if (!handle_) {
    error = error_;
    return std::nullopt;
  }
  const fs::path path = as_folder(handle_)->path / path_from_utf8(name);
  const std::uintmax_t bytes = fs::file_size(path, error);
  if (!error) return bytes;
  // Things other than files have no size of their own here.
  std::error_code status_error;
  const fs::file_status status = fs::status(path, status_error);
  // `error` still holds what file_size() reported, so a missing entry or an unreadable regular
  // file returns with that reason. Only an existing entry of another type goes on to size 0.
  if (status_error || !fs::exists(status) || fs::is_regular_file(status)) return std::nullopt;
  error.clear();
  return 0;
}

}  // namespace ostrimo::platform

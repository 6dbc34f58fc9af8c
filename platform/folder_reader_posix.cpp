/*
 * Lists a folder through one directory stream and looks entries up by name against that stream's
 * descriptor. The constructor keeps either the stream or the error, and the other methods test the
 * handle before using it. read_all() moves the stream forward to its end, while size_of() leaves
 * its position alone.
 */
#include "platform/folder_reader.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace ostrimo::platform {
namespace {

DIR* as_dir(void* handle) { return static_cast<DIR*>(handle); }

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

FolderReader::FolderReader(const std::string& folder) {
  handle_ = ::opendir(folder.c_str());
  if (!handle_) error_ = last_error();
}

FolderReader::~FolderReader() {
  if (handle_) ::closedir(as_dir(handle_));
}

bool FolderReader::read_all(std::vector<FolderEntry>& entries) {
  if (!handle_) return false;
  const int folder_fd = ::dirfd(as_dir(handle_));
  for (;;) {
    // readdir() gives null both at the end and on failure, and only errno tells them apart. It is
    // cleared each round because the fstatat() below may have left it set.
    errno = 0;
    const dirent* entry = ::readdir(as_dir(handle_));
    if (!entry) break;
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    bool is_folder = entry->d_type == DT_DIR;
    // The listing usually carries the type, which saves a stat call. Links need one to reach their
    // target, and some file systems report no type at all.
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat status;
      is_folder = ::fstatat(folder_fd, name, &status, 0) == 0 && S_ISDIR(status.st_mode);
    }
    entries.push_back({name, is_folder});
  }
  if (errno != 0) {
    error_ = last_error();
    return false;
  }
  return true;
}

std::optional<std::uintmax_t> FolderReader::size_of(const std::string& name, std::error_code& error) const {
  struct stat status;
  if (!handle_ || ::fstatat(::dirfd(as_dir(handle_)), name.c_str(), &status, 0) != 0) {
    // Without an open folder no call was made here and errno means nothing, so the error from
    // opening is given.
    error = handle_ ? last_error() : error_;
    return std::nullopt;
  }
  error.clear();
  return static_cast<std::uintmax_t>(status.st_size);
}

}  // namespace ostrimo::platform

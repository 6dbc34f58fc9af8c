// Reading a folder's entries and their sizes in one pass over the open folder, so that
// a folder of many thousand files is listed without looking its path up again for
// every entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace ostrimo::platform {

struct FolderEntry {
  std::string name;           // as the system gives it, bytes unchanged
  bool is_folder = false;     // a link to a folder counts; an unreadable type does not
};

// One open folder. Window thread or any other, but one thread at a time.
class FolderReader {
 public:
  // Opens the folder; error() says why when that fails.
  explicit FolderReader(const std::string& folder);
  ~FolderReader();
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  // The failure to open or read the folder, if any (permission denied, not a
  // directory, ...).
  const std::error_code& error() const { return error_; }

  // Every entry ("." and ".." left out) in the order the system lists them. Gives
  // false, with error() set, when the folder cannot be read.
  bool read_all(std::vector<FolderEntry>& entries);

  // The size in bytes the system records for the entry, following links (0 for pipes
  // and devices). Nothing, with `error` set, when it cannot be read: a dangling link,
  // an entry gone meanwhile, a refused search permission.
  std::optional<std::uintmax_t> size_of(const std::string& name, std::error_code& error) const;

 private:
  std::error_code error_;
  void* handle_ = nullptr;  // the system's handle of the open folder
};

}  // namespace ostrimo::platform

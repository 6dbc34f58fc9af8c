// Lets a test see refused file permissions even when it runs as root.
#pragma once

namespace ostrimo::testing {

// While it lives, the process is held to file permission bits: for root, the
// capabilities that bypass them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) are taken out
// of the effective set and put back afterwards; for anyone else nothing changes.
// `active()` is false when they could not be taken out. Linux only.
class FilePermissionsEnforced {
 public:
  FilePermissionsEnforced();
  ~FilePermissionsEnforced();
  FilePermissionsEnforced(const FilePermissionsEnforced&) = delete;
  FilePermissionsEnforced& operator=(const FilePermissionsEnforced&) = delete;
  bool active() const { return active_; }

 private:
  bool dropped_ = false;
  bool active_ = false;
  unsigned saved_effective_ = 0;
};

}  // namespace ostrimo::testing

/*
 * Answers each drive query with a fixed "nothing there" and no system call, so shared code can use
 * DriveSource unchanged.
 */
#include "platform/drives.hpp"

namespace ostrimo::platform {
namespace {

// POSIX systems have one root, "/", and no drive letters.
class NoDrives final : public DriveSource {
 public:
  std::optional<std::uint32_t> logical_drives() const override { return std::nullopt; }
  bool root_exists(const std::string&) const override { return false; }
  bool root_is_directory(const std::string&) const override { return false; }
  std::optional<unsigned> drive_type(const std::string&) const override { return std::nullopt; }
  // Success with an empty name, not an error, which means unconvertible text.
  Result<std::string> volume_name(const std::string&) const override { return std::string(); }
};

}  // namespace

bool uses_drive_letters() { return false; }

const DriveSource& system_drives() {
  // Built once, on the first call, even with several threads; callers must not delete it.
  static const NoDrives drives;
  return drives;
}

}  // namespace ostrimo::platform

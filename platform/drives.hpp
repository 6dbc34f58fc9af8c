// The machine's drives, for systems whose paths begin with a drive letter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace ostrimo::platform {

// Whether paths on this system begin with a drive letter ("C:\"); false on POSIX systems.
bool uses_drive_letters();

// What the system says about its drives. The window's drive picker and the browser's
// drive rows ask only through this interface, so tests can give them any machine.
// A root is a drive text: letter, colon and backslash ("C:\").
class DriveSource {
 public:
  virtual ~DriveSource() = default;
  // Bit mask of the present drives, bit 0 for A; nothing when the query cannot be made.
  virtual std::optional<std::uint32_t> logical_drives() const = 0;
  // Whether something exists at the root. Never throws.
  virtual bool root_exists(const std::string& root) const = 0;
  // Whether the root is a directory. Never throws.
  virtual bool root_is_directory(const std::string& root) const = 0;
  // The system's type code of the drive (0 unknown ... 6 RAM disk); nothing when the
  // query fails.
  virtual std::optional<unsigned> drive_type(const std::string& root) const = 0;
  // The volume name as UTF-8; empty when the drive has none or the query fails; a
  // bad_input error when the name cannot be made into text.
  virtual Result<std::string> volume_name(const std::string& root) const = 0;
};

// The drives of this machine. On POSIX systems there are none: no mask, no roots.
const DriveSource& system_drives();

}  // namespace ostrimo::platform

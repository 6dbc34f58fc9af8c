// A machine's drives as a test sets them out, for the browser's drive rows and the
// drive picker.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/drives.hpp"

namespace ostrimo::testing {

class FakeDrives final : public platform::DriveSource {
 public:
  // Nothing: the mask query fails.
  std::optional<std::uint32_t> mask;
  std::set<std::string> existing_roots;     // roots that exist
  std::set<std::string> directory_roots;    // roots that are directories (but may not "exist")
  std::map<std::string, unsigned> types;    // a root missing here fails the type query
  std::map<std::string, std::string> volumes;
  std::set<std::string> unreadable_volumes;  // volume names that cannot be made into text

  std::optional<std::uint32_t> logical_drives() const override { return mask; }
  bool root_exists(const std::string& root) const override { return existing_roots.count(root) > 0; }
  bool root_is_directory(const std::string& root) const override { return directory_roots.count(root) > 0; }
  std::optional<unsigned> drive_type(const std::string& root) const override {
    const auto found = types.find(root);
    if (found == types.end()) return std::nullopt;
    return found->second;
  }
  Result<std::string> volume_name(const std::string& root) const override {
    if (unreadable_volumes.count(root)) {
      return failure(Error::of(Error::Kind::bad_input, "volume name is not valid UTF-16"));
    }
    const auto found = volumes.find(root);
    return found == volumes.end() ? std::string() : found->second;
  }
};

}  // namespace ostrimo::testing

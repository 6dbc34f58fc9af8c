// The Windows build of the test helpers that rest on POSIX: what Windows lacks is
// reported as absent, so the tests that need it skip.
#include "testing/file_permissions.hpp"
#include "testing/named_pipe.hpp"
#include "testing/small_disk.hpp"
#include "testing/xvfb_display.hpp"

namespace ostrimo::testing {

bool make_named_pipe(const std::filesystem::path&) { return false; }

// A private mount of a tiny file system needs Linux's mount namespaces.
std::optional<std::string> on_small_disk(const std::filesystem::path&, std::size_t,
                                         const std::function<std::string()>&, std::string& why) {
  why = "Windows has no private mounts";
  return std::nullopt;
}

bool fill_disk(const std::filesystem::path&, const std::string&) { return false; }

// Permission bits do not restrict a Windows process; nothing to enforce.
FilePermissionsEnforced::FilePermissionsEnforced() = default;
FilePermissionsEnforced::~FilePermissionsEnforced() = default;

// The tests run inside the display the Wine session draws on; there is nothing to start.
XvfbDisplay::XvfbDisplay(int, int, int) {}
XvfbDisplay::~XvfbDisplay() = default;

}  // namespace ostrimo::testing

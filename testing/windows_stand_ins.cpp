// The Windows build of the test helpers that rest on POSIX: what Windows lacks is
// reported as absent, so the tests that need it skip.
#include "testing/file_permissions.hpp"
#include "testing/named_pipe.hpp"
#include "testing/xvfb_display.hpp"

namespace ostrimo::testing {

bool make_named_pipe(const std::filesystem::path&) { return false; }

// Permission bits do not restrict a Windows process; nothing to enforce.
FilePermissionsEnforced::FilePermissionsEnforced() = default;
FilePermissionsEnforced::~FilePermissionsEnforced() = default;

// The tests run inside the display the Wine session draws on; there is nothing to start.
XvfbDisplay::XvfbDisplay(int, int) {}
XvfbDisplay::~XvfbDisplay() = default;

}  // namespace ostrimo::testing

/*
 * Checks FileLock on real lock files in a temporary folder, with all the holders in one process.
 * The first test follows a single lock through acquiring, moving and releasing, and lets a rival
 * try at each stage. The second makes the opening of the lock file itself fail.
 */
#include "platform/file_lock.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "platform/utf8_path.hpp"
#include "testing/program_sandbox.hpp"

#ifdef _WIN32
#include "platform/win32_text.hpp"
#endif

namespace ostrimo::platform {
namespace {

TEST(FileLock, ExcludesASecondHolderUntilReleased) {
  ostrimo::testing::TempDir dir;
  const std::string lock_path = path_to_utf8(dir.path() / "doc.json.lock");
  std::optional<FileLock> first;
  {
    auto acquired = FileLock::acquire(lock_path, 1.0);
    ASSERT_TRUE(acquired.ok()) << acquired.error().message;
    // The lock leaves the result for an optional, so that the test can choose when `first` is
    // destroyed.
    first.emplace(std::move(acquired).value());
  }

  const auto second = FileLock::acquire(lock_path, 0.05);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().kind, Error::Kind::timed_out);
  EXPECT_EQ(second.error().message, "Timed out waiting for the lock: " + lock_path);

  FileLock moved = std::move(*first);
  // Destroys the object just moved from. If the move had left it the handle, this would close the
  // file and release the lock that `moved` holds.
  first.reset();
  EXPECT_FALSE(FileLock::acquire(lock_path, 0.05).ok()) << "a moved lock is still held";

  { FileLock released = std::move(moved); }
  // `moved` is still in scope but empty: `released` took its handle and closed it at the end of
  // its block.
  const auto third = FileLock::acquire(lock_path, 0.05);
  EXPECT_TRUE(third.ok()) << third.error().message;
  EXPECT_TRUE(std::filesystem::exists(path_from_utf8(lock_path))) << "the lock file stays for the next holder";
}

TEST(FileLock, ReportsALockFileThatCannotBeCreated) {
  ostrimo::testing::TempDir dir;
  // acquire() creates the lock file but not its parent folder, so this fails at the opening and
  // the timeout plays no part.
  const std::string lock_path = path_to_utf8(dir.path() / "missing" / "doc.json.lock");
  const auto lock = FileLock::acquire(lock_path, 1.0);
  ASSERT_FALSE(lock.ok());
  EXPECT_EQ(lock.error().kind, Error::Kind::not_found);
#ifdef _WIN32
  EXPECT_EQ(lock.error().message, win32::error_text(ERROR_PATH_NOT_FOUND, lock_path));
#else
  EXPECT_EQ(lock.error().message, "No such file or directory: " + lock_path);
#endif
}

}  // namespace
}  // namespace ostrimo::platform

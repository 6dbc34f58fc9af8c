#include "platform/file_lock.hpp"

#include <gtest/gtest.h>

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
  std::string error;
  auto first = FileLock::acquire(lock_path, 1.0, error);
  ASSERT_TRUE(first.has_value()) << error;

  auto second = FileLock::acquire(lock_path, 0.05, error);
  EXPECT_FALSE(second.has_value());
  EXPECT_EQ(error, "Timed out waiting for the lock: " + lock_path);

  FileLock moved = std::move(*first);
  first.reset();
  EXPECT_FALSE(FileLock::acquire(lock_path, 0.05, error).has_value()) << "a moved lock is still held";

  { FileLock released = std::move(moved); }
  EXPECT_TRUE(FileLock::acquire(lock_path, 0.05, error).has_value()) << error;
  EXPECT_TRUE(std::filesystem::exists(path_from_utf8(lock_path))) << "the lock file stays for the next holder";
}

TEST(FileLock, ReportsALockFileThatCannotBeCreated) {
  ostrimo::testing::TempDir dir;
  const std::string lock_path = path_to_utf8(dir.path() / "missing" / "doc.json.lock");
  std::string error;
  EXPECT_FALSE(FileLock::acquire(lock_path, 1.0, error).has_value());
#ifdef _WIN32
  EXPECT_EQ(error, win32::error_text(ERROR_PATH_NOT_FOUND, lock_path));
#else
  EXPECT_EQ(error, "No such file or directory: " + lock_path);
#endif
}

}  // namespace
}  // namespace ostrimo::platform

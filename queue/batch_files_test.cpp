/*
 * Checks that listing a folder tree gives a permission error, worded with the folder that was
 * asked for, when a subfolder inside it cannot be read.
 */
#include "queue/batch_files.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testing/file_permissions.hpp"
#include "testing/program_sandbox.hpp"

namespace ostrimo {
namespace {

namespace fs = std::filesystem;

TEST(BatchFiles, AFolderThatCannotBeReadIsAPermissionFailure) {
  testing::TempDir dir;
  const fs::path locked = dir.at("clips/locked");
  dir.write("clips/a.mp4", "film");
  dir.write("clips/locked/b.mp4", "film");
  fs::permissions(locked, fs::perms::none);
  testing::FilePermissionsEnforced enforced;
  if (!enforced.active()) GTEST_SKIP() << "file permissions do not hold this process back here";
  const auto files = list_batch_files({dir.at("clips").string()});
  // Access comes back before the assertions, since a failing ASSERT returns at once and would
  // leave the folder locked.
  fs::permissions(locked, fs::perms::owner_all);
  ASSERT_FALSE(files.ok());
  EXPECT_EQ(files.error().kind, Error::Kind::permission);
  // Only the start is compared; the text after the colon may vary.
  EXPECT_EQ(files.error().message.rfind("Cannot read folder " + dir.at("clips").string() + ": ", 0), 0u)
      << files.error().message;
}

}  // namespace
}  // namespace ostrimo

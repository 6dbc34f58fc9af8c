/*
 * Runs the drive functions against a FakeDrives source filled in by the test, so the results don't
 * depend on the machine's own drives. The larger tests are tables walked by a loop, and each
 * failure message carries the case's description or input. Rows expected from the row builder come
 * back as input for the row reader, which ties the two formats together.
 */
#include "gui/drive_list.hpp"

#include <gtest/gtest.h>

#include "platform/fake_drives.hpp"

namespace ostrimo::gui {
namespace {

using testing::FakeDrives;
using Drives = std::vector<std::string>;

// Each case fixes which of the three searches answers. In the first mask bits 0, 2, 3 and 25 stand
// for A, C, D and Z; in the second only bit 2 lies within the alphabet, as the others are 26 to
// 31. With mask 0, H and A exist but stay out, because only C to G are then tried. G in the sixth
// case is a directory without an existing root, so the scan of A to Z misses it and the last
// search finds it.
TEST(DriveList, FindingDrives) {
  const struct {
    const char* what;
    std::optional<std::uint32_t> mask;
    std::set<std::string> existing;
    std::set<std::string> directories;
    Drives found;
  } cases[] = {
      {"mask A, C, D, Z", 0b10'0000'0000'0000'0000'0000'1101u, {}, {}, {"A:\\", "C:\\", "D:\\", "Z:\\"}},
      {"bits above Z are no drives", 0xFC00'0004u, {}, {}, {"C:\\"}},
      {"mask 0: C to G tested", 0u, {"C:\\", "H:\\", "A:\\"}, {}, {"C:\\"}},
      {"mask 0: a directory counts", 0u, {"C:\\"}, {"E:\\"}, {"C:\\", "E:\\"}},
      {"no mask: every letter tested", std::nullopt, {"B:\\", "M:\\"}, {}, {"B:\\", "M:\\"}},
      {"no mask, no root: C to G", std::nullopt, {}, {"G:\\"}, {"G:\\"}},
      {"nothing at all", 0u, {}, {}, {}},
  };
  for (const auto& c : cases) {
    // A new source for each case keeps roots from one case out of the next.
    FakeDrives drives;
    drives.mask = c.mask;
    drives.existing_roots = c.existing;
    drives.directory_roots = c.directories;
    EXPECT_EQ(find_drives(drives), c.found) << c.what;
  }
}

// The gaps in the tables are deliberate: D has no volume name but keeps its type, while X has an
// unreadable one and loses both. F has a code past the last name and G has no code, and both end
// as "Drive".
TEST(DriveList, PickerRows) {
  FakeDrives drives;
  drives.types = {{"C:\\", 3}, {"D:\\", 5}, {"E:\\", 2}, {"F:\\", 9}, {"H:\\", 0}, {"I:\\", 1}, {"N:\\", 4},
                  {"R:\\", 6}};
  drives.volumes = {{"C:\\", "System"}, {"E:\\", "My (USB) 💾 Stick"}, {"G:\\", "Data"}};
  drives.unreadable_volumes = {"X:\\"};
  const Drives list = {"C:\\", "D:\\", "E:\\", "F:\\", "G:\\", "H:\\", "I:\\", "N:\\", "R:\\", "X:\\"};
  EXPECT_EQ(drive_picker_rows(list, drives), (std::vector<std::string>{
                                                 "💾 C:\\ - System (Fixed)",
                                                 "💾 D:\\ (CD-ROM)",
                                                 "💾 E:\\ - My (USB) 💾 Stick (Removable)",
                                                 "💾 F:\\ (Drive)",  // an unknown code
                                                 "💾 G:\\ - Data (Drive)",  // a failed type query
                                                 "💾 H:\\ (Unknown)",
                                                 "💾 I:\\ (Invalid)",
                                                 "💾 N:\\ (Network)",
                                                 "💾 R:\\ (RAM Disk)",
                                                 "💾 X:\\",  // the row could not be made
                                             }));
  EXPECT_EQ(drive_count_text(2), "Found 2 drive(s)");
}

// Whatever the volume name holds, the drive text is letter, colon and backslash.
TEST(DriveList, DriveOfRow) {
  // E has a second sign inside its volume name, so the first one must win. H has several blanks
  // before the drive and a tab after it. The last two rows lack the sign, or have nothing but
  // blanks behind it.
  const struct {
    const char* row;
    std::optional<std::string> drive;
  } cases[] = {
      {"💾 C:\\ - System (Fixed)", "C:\\"},
      {"💾 D:\\ (CD-ROM)", "D:\\"},
      {"💾 E:\\ - My (USB) 💾 Stick (Removable)", "E:\\"},
      {"💾 F:\\ -  two  blanks [x] {y} (Fixed)", "F:\\"},
      {"💾 G:\\", "G:\\"},
      {"💾   H:\\\t(Fixed)", "H:\\"},
      {"C:\\ (Fixed)", std::nullopt},
      {"💾   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(drive_of_row(c.row), c.drive) << c.row;
}

// "C:" is too short to compare. "C:/x" is long enough, but its first three characters end in a
// slash where the list has a backslash.
TEST(DriveList, PreselectedDrive) {
  const Drives list = {"C:\\", "D:\\"};
  const struct {
    const char* folder;
    std::optional<std::size_t> row;
  } cases[] = {
      {"C:\\", 0}, {"D:\\Videos\\x", 1}, {"c:\\", std::nullopt}, {"E:\\", std::nullopt},
      {"C:", std::nullopt}, {"/", std::nullopt}, {"C:/x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(preselected_drive(c.folder, list), c.row) << c.folder;
}

TEST(DriveList, NoDrivesWarning) {
  EXPECT_STREQ(NO_DRIVES_TITLE, "No Drives Found");
  EXPECT_STREQ(NO_DRIVES_MESSAGE,
               "Could not detect any drives. This might be a permissions issue.\n\n"
               "Try typing the drive path directly in the path bar (e.g., E:\\)");
}

}  // namespace
}  // namespace ostrimo::gui

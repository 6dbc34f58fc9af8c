// Where the built program keeps conversion_stats.json: beside itself when its folder is
// writable, else in the user's data folder, and --stats reads the same place. The
// program runs as the unprivileged user "nobody" (through setpriv), because for root
// every folder is writable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/program_sandbox.hpp"

namespace fs = std::filesystem;

namespace ostrimo {
namespace {

constexpr unsigned NOBODY = 65534;

// Hands a folder (and what is below it) to "nobody".
void give_to_nobody(const fs::path& folder) {
  // The iterator yields what lies below the folder but not the folder itself, which is why that is
  // handed over separately afterwards. A failed assertion leaves only this helper, not the calling
  // test.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    ASSERT_EQ(::chown(entry.path().c_str(), NOBODY, NOBODY), 0) << entry.path();
  }
  ASSERT_EQ(::chown(folder.c_str(), NOBODY, NOBODY), 0) << folder;
}

struct PlaceCase {
  std::string name;
  bool executable_folder_writable;
  std::optional<std::string> xdg_data_home;  // below the sandbox; "=" + text: as given
  std::string expected;                      // relative to the sandbox
};

// Each case converts one file and then asks for the report in a second process, so the second run
// can only know of the conversion through the file the first one left.
TEST(ProgramFiles, TheStatisticsFileIsBesideTheProgramWhenItsFolderIsWritableElseInTheUsersDataFolder) {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "running the program as another user needs root and setpriv";
  }
  const PlaceCase cases[] = {
      {"writable folder", true, "home/data", "conversion_stats.json"},
      {"read-only folder, XDG_DATA_HOME not there yet", false, "home/data/deep",
       "home/data/deep/ostrimo/conversion_stats.json"},
      {"read-only folder, no XDG_DATA_HOME", false, std::nullopt, "home/.local/share/ostrimo/conversion_stats.json"},
      {"read-only folder, relative XDG_DATA_HOME", false, "=relative/data",
       "home/.local/share/ostrimo/conversion_stats.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ProgramSandbox sandbox;
    const fs::path work = sandbox.path() / "work";
    sandbox.write("work/in.mp4", std::string(4096, 'v'));
    fs::create_directories(sandbox.path() / "home");
    give_to_nobody(work);
    give_to_nobody(sandbox.bin());  // the fake tools log beside themselves
    give_to_nobody(sandbox.path() / "home");
    // Only the sandbox folder itself changes hands here. The program lies directly in it, so its
    // owner decides whether a statistics file can be created beside the program.
    if (c.executable_folder_writable) {
      ASSERT_EQ(::chown(sandbox.path().c_str(), NOBODY, NOBODY), 0);
    } else {
      // Others may list and enter the folder but not write to it: "nobody" must still reach the
      // program, the work folder and its home.
      fs::permissions(sandbox.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    }

    // The prefix put before every command. setpriv drops the user, the group and the supplementary
    // groups, which could otherwise still grant access; env then removes an XDG_DATA_HOME
    // inherited from the test's own environment and sets HOME inside the sandbox.
    std::vector<std::string> as_nobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                          "/usr/bin/env", "-u", "XDG_DATA_HOME",
                                          "HOME=" + (sandbox.path() / "home").string()};
    // env applies assignments after its -u options, so this one takes effect despite the removal
    // above. "=relative/data" is passed on as relative/data, while other values become absolute
    // paths in the sandbox.
    if (c.xdg_data_home) {
      as_nobody.push_back("XDG_DATA_HOME=" + (c.xdg_data_home->starts_with("=")
                                                  ? c.xdg_data_home->substr(1)
                                                  : (sandbox.path() / *c.xdg_data_home).string()));
    }
    // Works on a copy of the prefix, so both runs start under the same user and environment. The
    // program's path follows the assignments, where env expects the command.
    auto run = [&](std::vector<std::string> args) {
      std::vector<std::string> argv = as_nobody;
      argv.push_back((sandbox.path() / "ostrimo").string());
      argv.insert(argv.end(), args.begin(), args.end());
      return testing::run_program(argv, sandbox.search_path, work);
    };

    const auto converted = run({"in.mp4", "-f", "MKV", "-p", "Copy Streams"});
    EXPECT_EQ(converted.status, 0) << converted.out << converted.err;
    EXPECT_EQ(converted.out.find("Warning"), std::string::npos) << converted.out;
    EXPECT_TRUE(fs::is_regular_file(sandbox.path() / c.expected)) << converted.out;
    // The other candidate places must stay untouched. The place that is a prefix of the expected
    // path is skipped: with home/data/deep/ostrimo expected, home/data/ostrimo must still be
    // absent.
    for (const char* other : {"conversion_stats.json", "home/data/ostrimo", "home/data/deep/ostrimo",
                              "home/.local/share/ostrimo"}) {
      if (!c.expected.starts_with(other)) {
        EXPECT_FALSE(fs::exists(sandbox.path() / other)) << other;
      }
    }

    const auto report = run({"--stats"});
    EXPECT_EQ(report.status, 0);
    // A count of 1 shows that the report read the file just written; looking elsewhere would miss
    // the conversion.
    EXPECT_NE(report.out.find("Total conversions: 1\n"), std::string::npos) << report.out;
  }
}

// Neither the program's folder nor the user's data folder may be written: the
// conversion still succeeds, with the one warning line, and nothing is written.
TEST(ProgramFiles, WithNowhereToWriteTheConversionSucceedsWithAWarning) {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "running the program as another user needs root and setpriv";
  }
  testing::ProgramSandbox sandbox;
  const fs::path work = sandbox.path() / "work";
  sandbox.write("work/in.mp4", std::string(4096, 'v'));
  fs::create_directories(sandbox.path() / "home");  // root's, so read-only for nobody
  give_to_nobody(work);
  give_to_nobody(sandbox.bin());
  const auto converted = testing::run_program(
      {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/env", "-u", "XDG_DATA_HOME",
       "HOME=" + (sandbox.path() / "home").string(), (sandbox.path() / "ostrimo").string(), "in.mp4", "-f", "MKV",
       "-p", "Copy Streams"},
      sandbox.search_path, work);
  EXPECT_EQ(converted.status, 0) << converted.out << converted.err;
  EXPECT_NE(converted.out.find("[OK] Success!"), std::string::npos) << converted.out;
  // The warning has to name the folder in the user's data directory, the fallback, and the line
  // has to end right after it.
  EXPECT_NE(converted.out.find("Warning: Could not save statistics: Permission denied: " +
                               (sandbox.path() / "home" / ".local" / "share" / "ostrimo").string() + "\n"),
            std::string::npos)
      << converted.out;
  EXPECT_FALSE(fs::exists(sandbox.path() / "conversion_stats.json"));
  // Not even the first missing folder on the way to the fallback may have been created.
  EXPECT_FALSE(fs::exists(sandbox.path() / "home" / ".local"));
}

}  // namespace
}  // namespace ostrimo

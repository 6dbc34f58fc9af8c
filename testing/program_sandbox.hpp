// Test fixture support: a temporary directory holding copies of the built programs
// and a fake ffmpeg/ffprobe, and helpers to run them as a user would.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ostrimo::testing {

// The build directory (from the OSTRIMO_BUILD_DIR variable the test runner sets).
std::filesystem::path build_dir();

// The build without the statistics store and the live preview, made beside the main
// one by the set-up script ("<build>-minimal").
std::filesystem::path minimal_build_dir();

// Makes `folder` this process's home folder (HOME; on Windows USERPROFILE), for the
// window's browser and the program files that live there.
void set_home_folder(const std::filesystem::path& folder);

// The exit status, or number, a test may have the fake ffmpeg end with to stand for a
// process killed from outside: SIGKILL where signals end processes, SIGTERM on Windows
// (whose C runtime knows no SIGKILL and ends the process with status 3 on either).
int killing_signal();

// Where the real ffmpeg and ffprobe are found: /usr/bin and /bin, on Windows this
// process's own search path (the test leg puts the Windows ffmpeg there).
std::string real_tools_search_path();

// This process's own search path; the real tools' when it has none.
std::string process_search_path();

// The whole content of a file as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

struct ProgramResult {
  int status = -1;
  std::string out;
  std::string err;
};

// A fresh temporary directory, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The path of `relative` below the directory: UTF-8 text, "/" or the system's own
  // separators (a plain std::string would be read in the C library's code page on Windows).
  std::filesystem::path at(const std::string& relative) const;
  // Writes a file below the directory (parents created) and gives its path.
  std::filesystem::path write(const std::string& relative, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// A temporary directory with the programs copied into it (they keep their JSON files
// beside themselves) and, in bin/, the fake ffmpeg and ffprobe.
class ProgramSandbox : public TempDir {
 public:
  explicit ProgramSandbox(std::vector<std::string> programs = {"ostrimo"},
                          const std::filesystem::path& from = build_dir());

  std::filesystem::path bin() const { return path() / "bin"; }
  // Sets what the fake tool ("ffmpeg" or "ffprobe") does; see fake_media_tool.cpp.
  void script(const std::string& tool, const nlohmann::json& script) const;
  // Every argument vector the fake tool was called with, oldest first.
  std::vector<std::vector<std::string>> calls(const std::string& tool) const;
  void clear_calls(const std::string& tool) const;

  // Runs one of the copied programs with the fake tools first on the search path (or
  // with a search path of `path_override` when it is set), standard input from the
  // null device, in `cwd` (default: the sandbox directory).
  ProgramResult run(const std::string& program, const std::vector<std::string>& args) const;
  ProgramResult run_in(const std::filesystem::path& cwd, const std::string& program,
                       const std::vector<std::string>& args) const;

  // The search path the programs see; defaults to bin/ then the real path.
  std::string search_path;
};

// Runs any program with the given search path and captures its output.
ProgramResult run_program(const std::vector<std::string>& argv, const std::string& search_path,
                          const std::filesystem::path& cwd = {});

// Makes a short test clip with the real ffmpeg (lavfi test sources): `seconds` long,
// width x height, with a sine audio track when `audio`: H.264 and AAC in MP4, or
// FFV1 and FLAC for a name ending ".mkv" (any picture size). Gives its path; the clip is
// cached in the build directory so many tests share one encode.
std::filesystem::path sample_clip(const std::string& name, double seconds, int width, int height,
                                  bool audio = true);

}  // namespace ostrimo::testing

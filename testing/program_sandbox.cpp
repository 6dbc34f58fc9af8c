/*
 * Sets up a throwaway folder with copies of the programs under test and a fake ffmpeg and ffprobe,
 * runs the programs there and reads back how they called the tools. The ProgramSandbox constructor
 * puts the fakes' folder first on the search path, script() tells a fake what to play, run() goes
 * through run_in to run_program, and calls() parses the log the fake leaves. sample_clip stands
 * apart: it has ffmpeg make a clip and keeps it in the build folder for later tests.
 */
#include "testing/program_sandbox.hpp"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

#include "platform/child_process.hpp"
#include "platform/host_system.hpp"
#include "platform/process_environment.hpp"
#include "platform/utf8_path.hpp"

namespace fs = std::filesystem;

namespace ostrimo::testing {

fs::path build_dir() {
  const char* dir = std::getenv("OSTRIMO_BUILD_DIR");
  if (!dir) throw std::runtime_error("OSTRIMO_BUILD_DIR is not set; run the tests through ctest");
  // Absolute with its drive on Windows, where the variable holds a path from the
  // build machine ("/work/build"), so children in other folders find it too.
  return fs::absolute(platform::path_from_utf8(dir));
}

void set_home_folder(const fs::path& folder) {
  platform::set_environment_variable(platform::HOST_IS_WINDOWS ? "USERPROFILE" : "HOME", platform::path_to_utf8(folder));
}

std::string real_tools_search_path() {
  if (!platform::HOST_IS_WINDOWS) return "/usr/bin:/bin";
  const char* path = std::getenv("PATH");
  return path ? path : "";
}

// Only an unset PATH falls back; an empty one is returned as it is.
std::string process_search_path() {
  const char* path = std::getenv("PATH");
  return path ? std::string(path) : real_tools_search_path();
}

// Windows defines no SIGKILL, so the choice is made by the preprocessor.
int killing_signal() {
#ifdef SIGKILL
  return SIGKILL;
#else
  return SIGTERM;
#endif
}

// A file that cannot be opened reads as empty, just like one without content.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Appended to the text rather than joined as a path, to name a sibling folder: "/work/build" gives
// "/work/build-minimal".
fs::path minimal_build_dir() { return platform::path_from_utf8(platform::path_to_utf8(build_dir()) + "-minimal"); }

TempDir::TempDir() {
  std::random_device random;
  path_ = fs::temp_directory_path() / fmt::format("ostrimo-test-{}-{:08x}", platform::current_process_id(), random());
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code does not throw on a failed removal, which would end the
  // process from a destructor.
  fs::remove_all(path_, ignored);
}

fs::path TempDir::at(const std::string& relative) const {
  // In the system's own text form ("clips/a.mov" with backslashes on Windows), as the
  // programs write paths.
  return (path_ / platform::path_from_utf8(relative)).make_preferred();
}

fs::path TempDir::write(const std::string& relative, const std::string& content) const {
  const fs::path file = at(relative);
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

ProgramSandbox::ProgramSandbox(std::vector<std::string> programs, const fs::path& from) {
  const std::string suffix = platform::executable_suffix();
  for (const auto& program : programs) {
    // copy_file throws when the target exists, so a program may be listed only once.
    fs::copy_file(from / (program + suffix), path() / (program + suffix));
  }
  fs::create_directories(bin());
  for (const char* tool : {"ffmpeg", "ffprobe"}) {
    // Both tools are the same executable; it takes its role, its script and its log from the name
    // it is copied to.
    fs::copy_file(build_dir() / ("fake_media_tool" + suffix), bin() / (tool + suffix));
  }
  search_path = platform::path_to_utf8(bin()) + platform::search_path_separator() + process_search_path();
}

void ProgramSandbox::script(const std::string& tool, const nlohmann::json& script) const {
  std::ofstream(bin() / (tool + ".script")) << script.dump();
}

// One argument vector per call, oldest first, each beginning with the tool's own argv[0]. Without
// a log, meaning no call so far, the result is empty.
std::vector<std::vector<std::string>> ProgramSandbox::calls(const std::string& tool) const {
  std::vector<std::vector<std::string>> result;
  std::ifstream in(bin() / (tool + ".log"));
  std::string line;
  while (std::getline(in, line)) result.push_back(nlohmann::json::parse(line).get<std::vector<std::string>>());
  return result;
}

// Also restarts the script's `runs`: the fake uses the number of lines in its log as the index of
// the call, so once the log is gone the next call plays entry 0.
void ProgramSandbox::clear_calls(const std::string& tool) const {
  std::error_code ignored;
  fs::remove(bin() / (tool + ".log"), ignored);
}

ProgramResult ProgramSandbox::run(const std::string& program, const std::vector<std::string>& args) const {
  return run_in(path(), program, args);
}

ProgramResult ProgramSandbox::run_in(const fs::path& cwd, const std::string& program,
                                     const std::vector<std::string>& args) const {
  // Named by its path in the sandbox, so the copy is started and not a program of that name on the
  // search path.
  std::vector<std::string> argv = {platform::path_to_utf8(path() / program)};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, search_path, cwd);
}

ProgramResult run_program(const std::vector<std::string>& argv, const std::string& search_path,
                          const fs::path& cwd) {
  // The search path is process-wide; tests run one per process under ctest.
  const char* saved = std::getenv("PATH");
  // Copied because the text getenv points to may be gone once the variable is set.
  const std::string saved_path = saved ? saved : "";
  platform::set_environment_variable("PATH", search_path);
  platform::ChildOptions options;
  options.stdout_mode = platform::Stream::capture;
  options.stderr_mode = platform::Stream::capture;
  options.null_stdin = true;
  options.working_directory = platform::path_to_utf8(cwd);
  const auto result = platform::run(argv, options);
  // Put back before the start is checked, so that the throw below does not leave the caller's
  // search path in force. A program that starts and then fails does not throw; its status is in
  // the result.
  platform::set_environment_variable("PATH", saved_path);
  if (!result.started()) throw std::runtime_error("cannot start " + argv[0] + ": " + result.start_error->message);
  return {result.status, result.out, result.err};
}

fs::path sample_clip(const std::string& name, double seconds, int width, int height, bool audio) {
  const fs::path dir = build_dir() / "test-clips";
  fs::create_directories(dir);
  const fs::path clip = dir / platform::path_from_utf8(name);
  // The name alone identifies a clip: a second call with other sizes or another length returns the
  // first clip, so each set of parameters needs its own name.
  if (fs::exists(clip)) return clip;
  // Written under a temporary name first: parallel tests may ask for the same clip.
  const fs::path partial = dir / platform::path_from_utf8(fmt::format("{}.{}.part{}", name, platform::current_process_id(), platform::path_to_utf8(clip.extension())));
  // testsrc2 rounds odd sizes down for 4:2:0 output; testsrc draws in RGB at any size.
  const bool matroska = clip.extension() == ".mkv";
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                   fmt::format("{}=size={}x{}:rate=25:duration={}", matroska ? "testsrc" : "testsrc2",
                                               width, height, seconds)};
  if (audio) {
    argv.insert(argv.end(), {"-f", "lavfi", "-i", fmt::format("sine=frequency=440:duration={}", seconds)});
  }
  // H.264 in MP4 like most footage; lossless FFV1 in Matroska for sizes H.264 refuses.
  if (matroska) {
    argv.insert(argv.end(), {"-c:v", "ffv1", "-pix_fmt", "yuv420p"});
  } else {
    argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  }
  if (audio) argv.insert(argv.end(), {"-c:a", matroska ? "flac" : "aac", "-shortest"});
  // ffmpeg picks the container from the extension, which is why the temporary name ends in it too:
  // "a.mkv" made by process 7 is written as "a.mkv.7.part.mkv".
  argv.push_back(platform::path_to_utf8(partial));
  platform::ChildOptions options;
  options.stdout_mode = platform::Stream::capture;
  options.stderr_mode = platform::Stream::capture;
  options.null_stdin = true;
  const auto result = platform::run(argv, options);
  if (!result.succeeded()) throw std::runtime_error("cannot make test clip " + name + ": " + result.err);
  std::error_code error;
  // Within one folder the rename makes the finished clip appear in one step, so the exists() check
  // above does not meet a half-written one.
  fs::rename(partial, clip, error);
  if (error) {
    // Windows renames onto no existing file: another test made the clip meanwhile.
    fs::remove(partial, error);
    if (!fs::exists(clip)) throw std::runtime_error("cannot keep test clip " + name);
  }
  return clip;
}

}  // namespace ostrimo::testing

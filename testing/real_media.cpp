/*
 * Makes and inspects test media by running ffmpeg and ffprobe as child processes whose output is
 * captured.
 */
#include "testing/real_media.hpp"

#include <stdexcept>

#include "platform/child_process.hpp"
#include "platform/utf8_path.hpp"

namespace ostrimo::testing {
namespace {

platform::RunResult run_quietly(const std::vector<std::string>& argv) {
  platform::ChildOptions options;
  options.stdout_mode = platform::Stream::capture;
  options.stderr_mode = platform::Stream::capture;
  // The tools inherit no terminal input, so they can't wait for a key or swallow the test runner's
  // input.
  options.null_stdin = true;
  return platform::run(argv, options);
}

}  // namespace

std::filesystem::path make_footage(const std::filesystem::path& file, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(platform::path_to_utf8(file));
  const auto result = run_quietly(argv);
  // argv.back() is the output file pushed last, so the message names it beside ffmpeg's error
  // text.
  if (!result.succeeded()) throw std::runtime_error("cannot make " + argv.back() + ": " + result.err);
  return file;
}

nlohmann::json probe_media(const std::filesystem::path& file, const std::string& entries) {
  const auto result =
      run_quietly({"ffprobe", "-v", "error", "-show_entries", entries, "-of", "json", platform::path_to_utf8(file)});
  // The false turns parse exceptions off; ffprobe's exit status plays no part in the result.
  return nlohmann::json::parse(result.out, nullptr, false);
}

}  // namespace ostrimo::testing

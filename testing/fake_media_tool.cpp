// Stands in for ffmpeg and ffprobe in tests. Copied into a test's bin directory under
// the tool's name, it appends its argument vector as one JSON line to
// "<name>.log" beside itself and plays back "<name>.script" (a JSON object) from the
// same place:
//   status        exit status (default 0)
//   stdout, stderr text written to those streams
//   stderr_file   a file whose bytes are written to stderr (any bytes, not only text)
//   stdout_bytes  write this many bytes of value `stdout_byte` (default 128) to stdout
//   output_on_failure  write the output file also when exiting with a non-zero status
//   output_bytes  bytes written to the output file named by the last argument unless it
//                 begins with "pipe:" (ffmpeg default 2048, ffprobe 0); a "%04d" in the
//                 name writes `frames` numbered files (default 3)
//   runs          array of objects; entry n overrides the members above for call n
//   fail_if_arg   a text: any argument containing it makes the call exit 1
//   sleep_ms      pause before exiting; on Windows the key "q" on standard input ends
//                 the pause and the call with status 0, as it stops ffmpeg there
//   missing_encoders  names of encoders this ffmpeg lacks: a call with one of them as an
//                 argument says "Unknown encoder '<name>'" on stderr and exits 1 without
//                 output, as ffmpeg 5.1 does; "-encoders" prints a short excerpt of the
//                 real listing without them
//   signal        end by this signal (after everything above) instead of exiting
// ffprobe without a script prints "10.0".
#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/file_locations.hpp"
#include "platform/host_system.hpp"
#include "platform/terminal.hpp"
#include "platform/utf8_path.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json read_script(const fs::path& path) {
  std::ifstream in(path);
  if (!in) return json::object();
  return json::parse(in, nullptr, false);
}

std::size_t count_lines(const fs::path& path) {
  std::ifstream in(path);
  std::size_t lines = 0;
  std::string line;
  while (std::getline(in, line)) ++lines;
  return lines;
}

// An excerpt of Debian 12's `ffmpeg -hide_banner -encoders`.
constexpr const char* ENCODERS_HEADER =
    "Encoders:\n V..... = Video\n A..... = Audio\n S..... = Subtitle\n .F.... = Frame-level multithreading\n"
    " ..S... = Slice-level multithreading\n ...X.. = Codec is experimental\n ....B. = Supports draw_horiz_band\n"
    " .....D = Supports direct rendering method 1\n ------\n";
constexpr const char* ENCODER_LINES[][2] = {
    {"libx264", " V....D libx264              libx264 H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10 (codec h264)\n"},
    {"libx265", " V....D libx265              libx265 H.265 / HEVC (codec hevc)\n"},
    {"libvpx-vp9", " V....D libvpx-vp9           libvpx VP9 (codec vp9)\n"},
    {"aac", " A..... aac                  AAC (Advanced Audio Coding)\n"},
    {"ac3", " A....D ac3                  ATSC A/52A (AC-3)\n"},
    {"flac", " A....D flac                 FLAC (Free Lossless Audio Codec)\n"},
    {"libopus", " A..... libopus              libopus Opus (codec opus)\n"},
};

bool lacks(const json& missing, const std::string& name) {
  if (!missing.is_array()) return false;
  for (const auto& entry : missing) {
    if (entry.is_string() && entry.get<std::string>() == name) return true;
  }
  return false;
}

// Plays an ffmpeg that lacks the script's `missing_encoders`; nothing when the call
// meets none of them.
std::optional<int> play_missing_encoders(const json& script, const std::vector<std::string>& args) {
  if (!script.contains("missing_encoders")) return std::nullopt;
  const json& missing = script["missing_encoders"];
  if (std::find(args.begin(), args.end(), "-encoders") != args.end()) {
    std::cout << ENCODERS_HEADER;
    for (const auto& [name, line] : ENCODER_LINES) {
      if (!lacks(missing, name)) std::cout << line;
    }
    return 0;
  }
  for (const auto& arg : args) {
    if (!lacks(missing, arg)) continue;
    std::cerr << "  Stream #0:0: Video: h264, yuv420p, 320x240, 25 fps\nUnknown encoder '" << arg << "'\n";
    return 1;
  }
  return std::nullopt;
}

void write_bytes(const fs::path& path, std::size_t count) {
  std::ofstream out(path, std::ios::binary);
  out << std::string(count, 'x');
}

void write_output(const std::string& target, std::size_t bytes, int frames) {
  if (target.rfind("pipe:", 0) == 0 || target.empty() || target[0] == '-') return;
  std::string path = target.rfind("file:", 0) == 0 ? target.substr(5) : target;
  const auto pattern = path.find("%04d");
  if (pattern == std::string::npos) {
    write_bytes(ostrimo::platform::path_from_utf8(path), bytes);
    return;
  }
  for (int frame = 1; frame <= frames; ++frame) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", frame);
    write_bytes(ostrimo::platform::path_from_utf8(path.substr(0, pattern) + number + path.substr(pattern + 4)), bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ostrimo::platform::use_binary_standard_streams();
  const fs::path self = ostrimo::platform::path_from_utf8(ostrimo::platform::executable_path());
  const fs::path dir = self.parent_path();
  // "ffmpeg" also for "ffmpeg.exe"
  const std::string name = ostrimo::platform::path_to_utf8(self.extension() == ".exe" ? self.stem() : self.filename());
  std::vector<std::string> args(argv, argv + argc);

  const fs::path log = dir / (name + ".log");
  const std::size_t call = count_lines(log);
  {
    std::ofstream out(log, std::ios::app);
    // Bytes that are not UTF-8 are logged as U+FFFD; the files the call writes keep them.
    out << json(args).dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
  }

  json script = read_script(dir / (name + ".script"));
  if (script.is_discarded() || !script.is_object()) script = json::object();
  if (script.contains("runs") && script["runs"].is_array() && call < script["runs"].size()) {
    for (auto& [key, value] : script["runs"][call].items()) script[key] = value;
  }
  if (const auto status = play_missing_encoders(script, args)) return *status;
  const bool is_probe = name == "ffprobe";
  int status = script.value("status", 0);
  if (script.contains("fail_if_arg")) {
    const std::string needle = script["fail_if_arg"];
    for (const auto& arg : args) {
      if (arg.find(needle) != std::string::npos) status = 1;
    }
  }
  std::string out = script.value("stdout", is_probe ? std::string("10.0\n") : std::string());
  if (script.contains("stdout_bytes")) {
    out.append(script["stdout_bytes"].get<std::size_t>(), static_cast<char>(script.value("stdout_byte", 128)));
  }
  std::cout << out << std::flush;
  std::cerr << script.value("stderr", std::string());
  if (script.contains("stderr_file")) {
    std::ifstream bytes(ostrimo::platform::path_from_utf8(script["stderr_file"].get<std::string>()), std::ios::binary);
    std::cerr << bytes.rdbuf();
  }
  std::cerr << std::flush;
  if (!is_probe && (status == 0 || script.value("output_on_failure", false)) && args.size() > 1) {
    write_output(args.back(), script.value("output_bytes", std::size_t{2048}), script.value("frames", 3));
  }
  if (script.contains("sleep_ms")) {
    if (ostrimo::platform::HOST_IS_WINDOWS) {
      std::thread([] {
        for (int c; (c = std::getchar()) != EOF;) {
          if (c == 'q') std::_Exit(0);
        }
      }).detach();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(script["sleep_ms"].get<int>()));
  }
  if (script.contains("signal")) {
    const int number = script["signal"].get<int>();
    ::signal(number, SIG_DFL);
    ::raise(number);
  }
  return status;
}

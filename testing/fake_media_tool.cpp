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
//   sleep_ms      pause before exiting
// ffprobe without a script prints "10.0".
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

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

void write_bytes(const fs::path& path, std::size_t count) {
  std::ofstream out(path, std::ios::binary);
  out << std::string(count, 'x');
}

void write_output(const std::string& target, std::size_t bytes, int frames) {
  if (target.rfind("pipe:", 0) == 0 || target.empty() || target[0] == '-') return;
  std::string path = target.rfind("file:", 0) == 0 ? target.substr(5) : target;
  const auto pattern = path.find("%04d");
  if (pattern == std::string::npos) {
    write_bytes(path, bytes);
    return;
  }
  for (int frame = 1; frame <= frames; ++frame) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", frame);
    write_bytes(path.substr(0, pattern) + number + path.substr(pattern + 4), bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path dir = self.parent_path();
  const std::string name = self.filename().string();
  std::vector<std::string> args(argv, argv + argc);

  const fs::path log = dir / (name + ".log");
  const std::size_t call = count_lines(log);
  {
    std::ofstream out(log, std::ios::app);
    out << json(args).dump() << "\n";
  }

  json script = read_script(dir / (name + ".script"));
  if (script.is_discarded() || !script.is_object()) script = json::object();
  if (script.contains("runs") && script["runs"].is_array() && call < script["runs"].size()) {
    for (auto& [key, value] : script["runs"][call].items()) script[key] = value;
  }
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
    std::ifstream bytes(script["stderr_file"].get<std::string>(), std::ios::binary);
    std::cerr << bytes.rdbuf();
  }
  std::cerr << std::flush;
  if (!is_probe && (status == 0 || script.value("output_on_failure", false)) && args.size() > 1) {
    write_output(args.back(), script.value("output_bytes", std::size_t{2048}), script.value("frames", 3));
  }
  if (script.contains("sleep_ms")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(script["sleep_ms"].get<int>()));
  }
  return status;
}

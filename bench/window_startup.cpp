// Window start-up, side by side: `ostrimo` without arguments against a minimal Tk
// program with one themed button (minimal_tk_window), alternating run by run on one
// private X server. For each run: the time from starting the process to the X server
// mapping its top-level window (seen as a MapNotify on the root window), and the
// process's peak resident memory (VmHWM) once the window has been idle for a while.
// Prints medians and their ratio.
//
//   window_startup [runs] [idle milliseconds]
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/program_sandbox.hpp"
#include "testing/xvfb_display.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
  double map_ms = 0;
  double peak_mb = 0;
};

// VmHWM of a process in MB, or 0 when it cannot be read.
double peak_resident_mb(long pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

Sample run_once(Display* display, const std::string& program, int idle_ms) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  XSync(display, True);  // forget events of earlier runs
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", program.c_str());
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  XEvent event;
  do {
    XNextEvent(display, &event);
  } while (event.type != MapNotify);
  const auto mapped = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(idle_ms));
  Sample sample;
  sample.map_ms = std::chrono::duration<double, std::milli>(mapped - start).count();
  sample.peak_mb = peak_resident_mb(pid);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::stoi(argv[1]) : 20;
  const int idle_ms = argc > 2 ? std::stoi(argv[2]) : 1000;
  ostrimo::testing::XvfbDisplay server;
  // The program keeps its settings beside itself: a copy in a temporary folder.
  ostrimo::testing::ProgramSandbox sandbox({"ostrimo"});
  const std::string ours = (sandbox.path() / "ostrimo").string();
  const std::string baseline = (ostrimo::testing::build_dir() / "bench" / "minimal_tk_window").string();

  Display* display = XOpenDisplay(server.name().c_str());
  if (!display) return 1;
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

  std::vector<double> our_map, our_peak, base_map, base_peak;
  for (int i = 0; i < runs; ++i) {
    // Alternate which runs first, so that slow phases of the machine hit both sides.
    for (int side = 0; side < 2; ++side) {
      const bool ours_now = (i + side) % 2 == 0;
      const Sample s = run_once(display, ours_now ? ours : baseline, idle_ms);
      (ours_now ? our_map : base_map).push_back(s.map_ms);
      (ours_now ? our_peak : base_peak).push_back(s.peak_mb);
    }
  }
  XCloseDisplay(display);
  std::printf("runs: %d each, idle %d ms before reading the peak memory\n", runs, idle_ms);
  std::printf("minimal Tk window: mapped after %.1f ms, peak %.1f MB (medians)\n", median(base_map),
              median(base_peak));
  std::printf("ostrimo window:    mapped after %.1f ms, peak %.1f MB (medians)\n", median(our_map), median(our_peak));
  std::printf("ratio of mapping times: %.2fx\n", median(our_map) / median(base_map));
  return 0;
}

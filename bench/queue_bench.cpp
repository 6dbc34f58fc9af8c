// The window's queue at scale and in parallel, on the real window under its own Xvfb:
//
//   queue_bench restore N         the window opened with N waiting jobs kept in its
//                                 settings: build time, memory (VmRSS) and the longest
//                                 event-loop gap while idle, beside 0 jobs
//   queue_bench run N P           N jobs on the fake ffmpeg of the tests (progress lines
//                                 as fast as it prints), P at a time: wall time and the
//                                 longest gap of the event loop while the queue runs
//   queue_bench real N P          N copies of a small generated clip (320x240, 2 s) on
//                                 the real ffmpeg, "Fast H.264", P at a time: wall time
#include <algorithm>
#include <ctime>
#include <functional>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gui/main_window.hpp"
#include "gui/queue_panel.hpp"
#include "gui/tk/scripted_dialogs.hpp"
#include "platform/atomic_file.hpp"
#include "testing/program_sandbox.hpp"
#include "testing/xvfb_display.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using namespace ostrimo;

double resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

// The processor time this thread has used, in ms.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The gaps between the runs of a 1 ms timer while `busy` holds, and the processor time
// the window's thread took meanwhile (which the machine's load does not stretch).
struct Gaps {
  double longest = 0;
  double p99 = 0;
  std::size_t over_20ms = 0;
  double window_cpu_ms = 0;
};

template <typename Busy>
Gaps event_loop_gaps(gui::tk::TkSession& tk, Busy busy) {
  std::vector<double> gaps;
  auto last = Clock::now();
  tk.define_command("tick", [&] {
    const auto now = Clock::now();
    gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
    tk.must({"after", "1", "tick"});
  });
  tk.must({"after", "1", "tick"});
  last = Clock::now();
  const double cpu_start = thread_cpu_ms();
  while (busy()) tk.serve_one_event();
  Gaps result;
  result.window_cpu_ms = thread_cpu_ms() - cpu_start;
  tk.must({"after", "cancel", "tick"});
  if (gaps.empty()) return result;
  std::sort(gaps.begin(), gaps.end());
  result.longest = gaps.back();
  result.p99 = gaps[gaps.size() * 99 / 100];
  result.over_20ms = static_cast<std::size_t>(std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 20; }));
  return result;
}

double longest_gap_ms(gui::tk::TkSession& tk, const std::function<bool()>& busy) { return event_loop_gaps(tk, busy).longest; }

void keep_jobs(const std::string& settings_file, const fs::path& folder, int count) {
  gui::AppSettings settings = gui::load_settings(settings_file);
  std::vector<gui::QueueJob> jobs;
  for (int i = 0; i < count; ++i) {
    gui::QueueJob job;
    job.id = fmt::format("job{}", i + 1);
    job.input = (folder / fmt::format("clip-{:04}.mp4", i)).string();
    job.output = fmt::format("clip-{:04}_converted.mp4", i);
    job.format_name = "MP4";
    job.profile = "Fast H.264";
    job.codecs = {"libx264", "28", "veryfast", "aac", "128k"};
    jobs.push_back(job);
  }
  gui::keep_queue(settings, jobs);
  gui::save_settings(settings);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "restore";
  const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int parallel = argc > 3 ? std::atoi(argv[3]) : 2;
  testing::XvfbDisplay display;
  testing::ProgramSandbox sandbox(std::vector<std::string>{});
  ::setenv("HOME", sandbox.path().c_str(), 1);
  if (mode != "real") ::setenv("PATH", sandbox.search_path.c_str(), 1);
  const fs::path media = sandbox.path() / "media";
  fs::create_directories(media);
  const std::string settings_file = (sandbox.path() / "settings.json").string();

  auto opened = gui::tk::TkSession::open("ostrimo_queue_bench");
  if (auto* error = std::get_if<std::string>(&opened)) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return 1;
  }
  auto& tk = *std::get<std::unique_ptr<gui::tk::TkSession>>(opened);
  testing::ScriptedDialogs dialogs;

  if (mode == "restore") {
    keep_jobs(settings_file, media, count);
    const double before = resident_mb();
    const auto start = Clock::now();
    gui::MainWindow window(tk, dialogs, settings_file);
    tk.update();
    const double built_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const auto until = Clock::now() + std::chrono::milliseconds(1000);
    const double idle_gap = longest_gap_ms(tk, [&] { return Clock::now() < until; });
    // A change saves the whole queue: one more job added, as Add to Queue does.
    window.on_file_selected((media / "one-more.mp4").string());
    const auto add_start = Clock::now();
    tk.must({gui::QueueWidgets::add_button, "invoke"});
    const double add_ms = std::chrono::duration<double, std::milli>(Clock::now() - add_start).count();
    // Edits as a user makes them, one every 50 ms for two seconds (add, move up,
    // remove), the event loop timed throughout, the writer saving behind them.
    int edits = 0;
    tk.define_command("edit", [&] {
      const auto& jobs = window.queue_panel().jobs();
      switch (edits++ % 3) {
        case 0: tk.must({gui::QueueWidgets::add_button, "invoke"}); break;
        case 1:
          tk.must({gui::QueueWidgets::rows, "selection", "set", jobs[jobs.size() / 2].id});
          tk.must({gui::QueueWidgets::up_button, "invoke"});
          break;
        default:
          tk.must({gui::QueueWidgets::rows, "selection", "set", jobs.back().id});
          tk.must({gui::QueueWidgets::remove_button, "invoke"});
      }
      tk.must({"after", "50", "edit"});
    });
    tk.must({"after", "50", "edit"});
    const auto edit_until = Clock::now() + std::chrono::milliseconds(2000);
    const double edit_gap = longest_gap_ms(tk, [&] { return Clock::now() < edit_until; });
    tk.must({"after", "cancel", "edit"});
    const auto close_start = Clock::now();
    window.queue_panel().close();
    const double flush_ms = std::chrono::duration<double, std::milli>(Clock::now() - close_start).count();
    std::printf("%d jobs: window built in %.0f ms, VmRSS %.1f MB (%.1f MB before the window), settings file "
                "%.0f KB, longest idle gap %.2f ms, Add to Queue %.1f ms, longest gap over %d edits %.2f ms, "
                "close waits %.1f ms for the writer\n",
                count, built_ms, resident_mb(), before, fs::file_size(settings_file) / 1024.0, idle_gap, add_ms, edits,
                edit_gap, flush_ms);
    return 0;
  }

  if (mode == "run") {
    std::string output;
    for (int i = 0; i < 2000; ++i) {
      const double seconds = 10.0 * i / 2000;
      output += fmt::format("frame={} fps=250 time=00:00:{:05.2f} bitrate=800kbits/s speed=10x\r", i, seconds);
    }
    sandbox.script("ffmpeg", {{"stdout", output}});
    sandbox.script("ffprobe", {{"stdout", "10.0\n"}});
    for (int i = 0; i < count; ++i) sandbox.write(fmt::format("media/clip-{:04}.mp4", i), "x");
  } else {
    const fs::path clip = testing::sample_clip("queue-bench.mp4", 2.0, 320, 240);
    for (int i = 0; i < count; ++i) fs::copy_file(clip, media / fmt::format("clip-{:04}.mp4", i));
  }
  keep_jobs(settings_file, media, count);
  gui::MainWindow window(tk, dialogs, settings_file);
  tk.set_var("queue_parallel_var", std::to_string(parallel));
  tk.update();
  const auto start = Clock::now();
  tk.must({gui::QueueWidgets::start_button, "invoke"});
  const double start_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const Gaps gaps = event_loop_gaps(tk, [&] { return window.queue_panel().running(); });
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto& jobs = window.queue_panel().jobs();
  const auto done = std::count_if(jobs.begin(), jobs.end(), [](const gui::QueueJob& job) {
    return job.state == gui::JobState::done;
  });
  std::printf("%s: %d jobs, %d at a time: %.2f s, %ld done, longest event-loop gap %.2f ms, p99 %.2f ms, %zu gaps "
              "over 20 ms, window thread's processor time %.0f ms; Start Queue took %.1f ms\n",
              mode.c_str(), count, parallel, seconds, static_cast<long>(done), gaps.longest, gaps.p99, gaps.over_20ms,
              gaps.window_cpu_ms, start_ms);
  return 0;
}

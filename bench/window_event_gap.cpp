// How responsive the window stays while a conversion streams progress: the longest gap
// between two turns of the event loop, seen as a 1 ms Tcl timer that re-arms itself,
// while the fake ffmpeg of the tests prints progress lines as fast as it can; side by
// side with the same timer in the idle window.
//
//   window_event_gap [progress lines] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gui/main_window.hpp"
#include "testing/program_sandbox.hpp"
#include "gui/tk/scripted_dialogs.hpp"
#include "testing/xvfb_display.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using ostrimo::gui::WindowWidgets;

struct Gaps {
  double longest_ms = 0;
  double longest_at_ms = 0;  // when the longest gap ended, from the start of the measurement
  std::size_t turns = 0;
  std::vector<double> all;
  double p99() {
    if (all.empty()) return 0;
    std::sort(all.begin(), all.end());
    return all[all.size() * 99 / 100];
  }
};

// Serves events until `done` says so, timing the gaps between the timer's runs.
template <typename Done>
Gaps measure(ostrimo::gui::tk::TkSession& tk, Done done) {
  Gaps gaps;
  auto last = Clock::now();
  auto start = last;
  tk.define_command("tick", [&] {
    const auto now = Clock::now();
    const double gap = std::chrono::duration<double, std::milli>(now - last).count();
    if (gap > gaps.longest_ms) {
      gaps.longest_ms = gap;
      gaps.longest_at_ms = std::chrono::duration<double, std::milli>(now - start).count();
    }
    gaps.all.push_back(gap);
    ++gaps.turns;
    last = now;
    tk.must({"after", "1", "tick"});
  });
  tk.must({"after", "1", "tick"});
  last = start = Clock::now();
  while (!done()) tk.serve_one_event();
  tk.must({"after", "cancel", "tick"});
  return gaps;
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  ostrimo::testing::XvfbDisplay display;
  ostrimo::testing::ProgramSandbox sandbox(std::vector<std::string>{});
  ::setenv("HOME", sandbox.path().c_str(), 1);
  ::setenv("PATH", sandbox.search_path.c_str(), 1);
  const double duration = 600.0;
  std::string output;
  for (int i = 0; i < lines; ++i) {
    const double seconds = duration * i / lines;
    output += fmt::format("frame={} fps=250 q=28.0 size=1024kB time=00:{:02}:{:05.2f} bitrate=800kbits/s speed=10x\r",
                          i, static_cast<int>(seconds) / 60, seconds - 60 * (static_cast<int>(seconds) / 60));
  }
  sandbox.script("ffmpeg", {{"stdout", output}});
  sandbox.script("ffprobe", {{"stdout", "600.0\n"}});
  sandbox.write("clip.mov", "");

  auto opened = ostrimo::gui::tk::TkSession::open("ostrimo_gap_bench");
  if (auto* error = std::get_if<std::string>(&opened)) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return 1;
  }
  auto& tk = *std::get<std::unique_ptr<ostrimo::gui::tk::TkSession>>(opened);
  ostrimo::testing::ScriptedDialogs dialogs;
  ostrimo::gui::MainWindow window(tk, dialogs, (sandbox.path() / "settings.json").string());
  window.on_file_selected((sandbox.path() / "clip.mov").string());
  tk.update();

  std::printf("%d progress lines per conversion (%.1f MB), %d rounds\n", lines, output.size() / 1048576.0, rounds);
  for (int round = 0; round < rounds; ++round) {
    const auto idle_end = Clock::now() + std::chrono::milliseconds(500);
    Gaps idle = measure(tk, [&] { return Clock::now() >= idle_end; });
    dialogs.yes_no_answers = {true};  // the output of the last round exists
    const auto started = Clock::now();
    tk.must({WindowWidgets::convert_button, "invoke"});
    Gaps busy = measure(tk, [&] { return tk.must({WindowWidgets::convert_button, "cget", "-state"}) == "normal"; });
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("idle: longest gap %.2f ms, p99 %.2f ms, %zu turns | converting (%.2f s): longest gap %.2f ms "
                "(ending at %.0f ms), p99 %.2f ms, %zu turns\n",
                idle.longest_ms, idle.p99(), idle.turns, seconds, busy.longest_ms, busy.longest_at_ms, busy.p99(),
                busy.turns);
  }
  return 0;
}

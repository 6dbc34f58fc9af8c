// The file browser on a folder of 20,000 entries (10,000 media files, 5,000 folders,
// 5,000 other files), side by side with `ls -l` of the same folder:
//   browser_bench [benchmark options]
// BM_LsLong runs /bin/ls -l with its output discarded; BM_ListFolder reads and sorts
// the folder and makes the rows; BM_RefreshView is the Refresh button: settings saved,
// both lists refilled, the count label set, and the window redrawn. The window runs on
// a private X server.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "gui/browser_listing.hpp"
#include "gui/file_browser.hpp"
#include "gui/settings.hpp"
#include "gui/tk/dialogs.hpp"
#include "gui/tk/tk_session.hpp"
#include "platform/child_process.hpp"
#include "testing/program_sandbox.hpp"
#include "testing/xvfb_display.hpp"

namespace fs = std::filesystem;
using namespace ostrimo;

namespace {

// The folder, made once for all benchmarks.
const testing::TempDir& big_folder() {
  static const testing::TempDir dir;
  static const bool made = [] {
    const fs::path folder = dir.path() / "big";
    fs::create_directories(folder);
    const char* extensions[] = {".mp4", ".mkv", ".mp3", ".webm"};
    for (int i = 0; i < 10000; ++i) {
      std::ofstream(folder / ("Clip " + std::to_string(i) + extensions[i % 4])) << std::string(i % 97, 'x');
    }
    for (int i = 0; i < 5000; ++i) {
      fs::create_directory(folder / ("Folder " + std::to_string(i)));
      std::ofstream(folder / ("notes " + std::to_string(i) + ".txt")) << "x";
    }
    return true;
  }();
  (void)made;
  return dir;
}
// Made on the first call.
std::string folder() { return (big_folder().path() / "big").string(); }

// CPU seconds used by the finished child processes so far.
double children_cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The CPU column counts this process only; `child_cpu_ms` is the CPU time of ls itself.
void BM_LsLong(benchmark::State& state) {
  platform::ChildOptions options;
  options.stdout_mode = platform::Stream::discard;
  options.null_stdin = true;
  const std::string listed = folder();  // made before the clock runs
  const double cpu_before = children_cpu_seconds();
  for (auto _ : state) {
    platform::ChildProcess ls;
    if (!ls.start({"ls", "-l", listed}, options) || ls.wait() != 0) state.SkipWithError("ls -l failed");
  }
  state.counters["child_cpu_ms"] = benchmark::Counter((children_cpu_seconds() - cpu_before) * 1000,
                                                      benchmark::Counter::kAvgIterations);
}

void BM_ListFolder(benchmark::State& state) {
  const gui::BrowserSystem system{false, nullptr, "/"};
  const std::string listed = folder();
  std::size_t files = 0;
  for (auto _ : state) files = gui::list_folder(listed, system).file_rows.size();
  state.counters["media_files"] = static_cast<double>(files);
}

class NoDialogs final : public gui::tk::Dialogs {
 public:
  void show_error(const std::string&, const std::string&) override {}
  void show_info(const std::string&, const std::string&) override {}
  void show_warning(const std::string&, const std::string&) override {}
  bool ask_yes_no(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> ask_text(const std::string&, const std::string&) override { return std::nullopt; }
  std::string choose_file_to_open(const std::string&, const std::vector<gui::tk::FileType>&) override { return ""; }
};

// One X server and one Tk for the whole run: Tk keeps its display open to the end of
// the process, so neither may go away between the benchmark's repeated runs.
struct Window {
  testing::XvfbDisplay display;
  std::unique_ptr<gui::tk::TkSession> tk;
  std::string error;
  Window() {
    auto opened = gui::tk::TkSession::open("browser_bench");
    if (auto* session = std::get_if<std::unique_ptr<gui::tk::TkSession>>(&opened)) {
      tk = std::move(*session);
    } else {
      error = std::get<std::string>(opened);
    }
  }
};

void BM_RefreshView(benchmark::State& state) {
  static Window window;
  if (!window.tk) {
    state.SkipWithError(window.error.c_str());
    return;
  }
  auto& tk = *window.tk;
  tk.call({"destroy", ".container"});
  gui::AppSettings settings = gui::load_settings((big_folder().path() / "settings.json").string());
  NoDialogs dialogs;
  gui::BrowserHost host{tk, dialogs, ".", [&](const std::string& path) {
                          settings.set_text(gui::LAST_PATH, path);
                          gui::save_settings(settings);
                        }};
  tk.set_var("filename", "");
  gui::FileBrowser browser(host, [](const std::string&) {}, "filename", folder(), {false, nullptr, "/"});
  tk.must({"frame", ".container"});
  tk.must({"pack", ".container", "-fill", "x"});
  browser.create_browser_ui(".container");
  browser.refresh_view();
  tk.update();
  for (auto _ : state) {
    browser.refresh_view();
    tk.update();  // the window redrawn: what a person waits for
  }
  state.counters["media_files"] = std::stod(tk.must({browser.file_list, "size"}));
}

}  // namespace

BENCHMARK(BM_LsLong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshView)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

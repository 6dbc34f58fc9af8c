// The settings work a profile choice does on the window's thread (one combined lookup
// and one whole save), with 0 and 200 custom profiles, side by side with writing the
// same bytes in place with no temporary file:
//   settings_bench [benchmark options]
// BM_PlainWrite is the baseline: std::ofstream over the file. BM_SaveSettings is
// save_settings: the written form built and put in place through a temporary file
// and a rename. BM_FindProfile is the combined lookup of the last custom profile.
#include <benchmark/benchmark.h>

#include <fstream>

#include "common/json_writer.hpp"
#include "gui/settings.hpp"
#include "testing/program_sandbox.hpp"

using namespace ostrimo;
using namespace ostrimo::gui;

namespace {

// A settings file beside a temporary folder with `custom` MP4 profiles, loaded.
struct Fixture {
  explicit Fixture(int custom) : settings(load_settings((dir.path() / "settings.json").string())) {
    for (int i = 0; i < custom; ++i) {
      settings.add_custom_profile("MP4", "Profile \u00e9 " + std::to_string(i), {"libx264", "23", "fast", "aac", "128k"});
    }
    save_settings(settings);
  }
  testing::TempDir dir;
  AppSettings settings;
};

void BM_PlainWrite(benchmark::State& state) {
  Fixture fixture(static_cast<int>(state.range(0)));
  const std::string text = json_text(fixture.settings.document());
  for (auto _ : state) {
    std::ofstream out(fixture.settings.file(), std::ios::binary | std::ios::trunc);
    out << text;
  }
}

void BM_SaveSettings(benchmark::State& state) {
  Fixture fixture(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(save_settings(fixture.settings));
}

void BM_FindProfile(benchmark::State& state) {
  const int custom = static_cast<int>(state.range(0));
  Fixture fixture(custom);
  const std::string name = custom > 0 ? custom_display_name("Profile \u00e9 " + std::to_string(custom - 1)) : "Balanced H.264";
  for (auto _ : state) benchmark::DoNotOptimize(find_profile(fixture.settings, "MP4", name));
}

}  // namespace

BENCHMARK(BM_PlainWrite)->Arg(0)->Arg(200);
BENCHMARK(BM_SaveSettings)->Arg(0)->Arg(200);
BENCHMARK(BM_FindProfile)->Arg(0)->Arg(200);
BENCHMARK_MAIN();

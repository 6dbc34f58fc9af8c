// Terminal preview: the colour renderer alone, and one drawn live-preview update
// against the bare ffmpeg frame extraction it runs.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "conversion/media_tools.hpp"
#include "platform/child_process.hpp"
#include "preview/video_preview.hpp"

namespace {

namespace fs = std::filesystem;
using namespace ostrimo;
using namespace ostrimo::video_preview;

// A raster with smooth gradients, like a video frame after scaling.
std::string gradient_raster(int width, int height) {
  std::string raster;
  raster.reserve(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      raster += static_cast<char>(x * 255 / std::max(width - 1, 1));
      raster += static_cast<char>(y * 255 / std::max(height - 1, 1));
      raster += static_cast<char>((x + y) * 7 % 256);
    }
  }
  return raster;
}

// args: width, height, background mode (0/1).
void BM_RenderColourFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const bool use_bg = state.range(2) != 0;
  const std::string raster = gradient_raster(width, height);
  ColorFrameRenderer renderer;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string_view text = renderer.render(raster, width, height, use_bg, true);
    benchmark::DoNotOptimize(text.data());
    bytes = text.size();
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes);
  state.counters["frames_per_s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_RenderColourFrame)
    ->ArgNames({"w", "h", "bg"})
    ->Args({60, 12, 0})
    ->Args({60, 12, 1})
    ->Args({200, 60, 0})
    ->Args({200, 60, 1});

// The public entry, which also copies the frame out of the renderer's buffer.
void BM_PixelsToColorAscii(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const std::string raster = gradient_raster(width, height);
  for (auto _ : state) benchmark::DoNotOptimize(pixels_to_color_ascii(raster, width, height));
}
BENCHMARK(BM_PixelsToColorAscii)->ArgNames({"w", "h"})->Args({60, 12})->Args({200, 60});

// A small clip (10 s, 640x360, H.264) made once with the real ffmpeg.
const std::string& bench_clip() {
  static const std::string path = [] {
    const fs::path clip = fs::temp_directory_path() / "ostrimo_preview_bench_360p_10s.mp4";
    if (!fs::exists(clip)) {
      platform::ChildOptions options;
      options.stdout_mode = platform::Stream::discard;
      options.stderr_mode = platform::Stream::discard;
      options.null_stdin = true;
      platform::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                     "testsrc2=size=640x360:rate=25:duration=10", "-c:v", "libx264", "-preset", "ultrafast",
                     "-pix_fmt", "yuv420p", clip.string()},
                    options);
    }
    return clip.string();
  }();
  return path;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Side by side, alternating in every iteration at the same media time: the bare
// rgb24 extraction, and one drawn live-preview update (extraction, rendering, status
// line, cursor move) at the size the command line uses.
void BM_LiveUpdateVsExtraction(benchmark::State& state) {
  const std::string& clip = bench_clip();
  if (!fs::exists(clip)) {
    state.SkipWithError("ffmpeg could not make the clip");
    return;
  }
  constexpr int width = 60, height = 12;
  LivePreview preview([](const std::string& video, double time, int w, int h) {
    return render_preview_frame(video, Number::real(time), w, h, true, false);
  });
  std::string update;
  double extract_s = 0, update_s = 0, render_s = 0;
  int n = 0;
  for (auto _ : state) {
    const double time = 0.5 + (n % 9);
    // Alternate which of the two runs first, so drift in the machine's load hits both.
    const bool extraction_first = n++ % 2 == 0;
    std::optional<std::string> raster;
    for (int turn = 0; turn < 2; ++turn) {
      const auto start = std::chrono::steady_clock::now();
      if ((turn == 0) == extraction_first) {
        raster = extract_frame_color(clip, Number::real(time), width, height);
        extract_s += seconds_since(start);
      } else {
        update.clear();
        preview.reset();
        preview.advance(clip, time, 10.0, 2.0, width, height, update);
        update_s += seconds_since(start);
      }
    }
    // The part of the update that is ours: rendering the raster and the status line.
    const auto start = std::chrono::steady_clock::now();
    std::string ours = progress_status_line(time, 10.0);
    ours += pixels_to_color_ascii(raster ? *raster : std::string(), width, height);
    benchmark::DoNotOptimize(ours.data());
    render_s += seconds_since(start);
  }
  const double runs = static_cast<double>(n);
  state.counters["extract_ms"] = extract_s / runs * 1e3;
  state.counters["update_ms"] = update_s / runs * 1e3;
  state.counters["update_per_extract"] = update_s / extract_s;
  state.counters["render_us"] = render_s / runs * 1e6;
  state.counters["render_pct_of_extract"] = render_s / extract_s * 100;
  state.counters["bytes_per_update"] = static_cast<double>(update.size());
}
BENCHMARK(BM_LiveUpdateVsExtraction)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

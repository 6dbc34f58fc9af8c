/*
 * Draws video frames as text by running ffmpeg once per frame for a raw grey raster and mapping
 * each byte to a palette character. Playback and single frame follow the same path: check the
 * file, take the terminal size, extract, map, then write the whole screen at once. One size has to
 * serve both the extraction and the mapping, because a raster of any other length maps to empty
 * text. The cancel token is passed down to ffmpeg and is tested after each extraction before the
 * result is judged, since a stopped ffmpeg gives no raster either.
 */
#include "preview/terminal_video_preview.hpp"

#include <array>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "conversion/media_tools.hpp"
#include "conversion/system_media_tools.hpp"
#include "common/path_text.hpp"

namespace ostrimo::terminal_video_preview {
namespace {

constexpr std::string_view CLEAR_SCREEN = "\x1b[2J\x1b[H";

// One palette entry per character of an ASCII text, at compile time.
template <std::size_t N>
constexpr std::array<std::string_view, N - 1> palette_of(const char (&ascii)[N]) {
  // N includes the literal's terminating zero, hence N - 1 entries. Each view points into the
  // literal, which lives as long as the program.
  std::array<std::string_view, N - 1> palette{};
  for (std::size_t i = 0; i + 1 < N; ++i) palette[i] = std::string_view(ascii + i, 1);
  return palette;
}

constexpr auto SIMPLE = palette_of(" .:-=+*#%@");
constexpr auto DETAILED =
    palette_of(" .'`^\",:;Il!i><~+_-?][}{1)(|\\/tfjrxnuvczXYUJCLQ0OZmwqpdbkhao*#MW&8%B@$");
// These characters take several bytes in UTF-8, so they are listed one by one; palette_of would
// cut them into single bytes.
constexpr std::string_view BLOCKS[] = {" ", "\u2591", "\u2592", "\u2593", "\u2588"};
constexpr std::string_view UNICODE_SHADES[] = {" ",      "\u2581", "\u2582", "\u2583", "\u2584",
                                               "\u2585", "\u2586", "\u2587", "\u2588"};

void print(std::string_view text) { platform::write_stdout(text); }

// How many frames `duration` seconds hold at `fps`, truncated toward zero; bounded so
// an absurd duration cannot overflow the count.
std::int64_t frame_count(double duration, std::int64_t fps) {
  if (fps <= 0) return 0;
  const double frames = std::trunc(duration * static_cast<double>(fps));
  // Written as a negation so that NaN, which fails every comparison, also ends up as 0 frames.
  if (!(frames > 0)) return 0;
  constexpr double most = 9007199254740992.0;  // 2^53: every count below it is exact
  // The cap comes before the cast because converting a double outside the range of int64 is
  // undefined.
  return frames >= most ? static_cast<std::int64_t>(most) : static_cast<std::int64_t>(frames);
}

// Draws the frames of a playback.
ShowOutcome play_frames(const std::string& video_file, double start_time, double duration, std::int64_t fps,
                        platform::TerminalSize size, const platform::CancelToken& cancel) {
  const std::int64_t total = frame_count(duration, fps);
  // Nothing was asked for, so this counts as success and not as a failed first frame.
  if (total == 0) return ShowOutcome::shown;
  const double frame_interval = 1.0 / static_cast<double>(fps);
  std::string screen;
  for (std::int64_t n = 0; n < total; ++n) {
    // Derived from n each time, so rounding errors do not build up over a long playback.
    const double timestamp = start_time + static_cast<double>(n) / static_cast<double>(fps);
    const auto raster = extract_frame(video_file, Number::real(timestamp), size.columns, size.lines, &cancel);
    // ffmpeg was stopped early, so its empty output is no failure.
    if (cancel.cancelled()) return ShowOutcome::interrupted;
    if (!raster) {
      print(fmt::format("Failed to extract frame at {}s\n", number_text(timestamp)));
      // Past the first frame this is the end of the video.
      return n == 0 ? ShowOutcome::failed : ShowOutcome::shown;
    }
    // The clear, the picture and the status line go out in one write, and the string keeps its
    // capacity from frame to frame.
    screen.assign(CLEAR_SCREEN);
    screen += pixels_to_ascii(*raster, size.columns, size.lines);
    screen += fmt::format("\n\nFrame {}/{} | Time: {}s\n", n + 1, total, fixed_text(timestamp, 2));
    print(screen);
    // The full interval is waited on top of the time the extraction took, so `fps` is an upper
    // limit on the real speed. The last frame is held as well.
    if (cancel.wait_for(frame_interval)) return ShowOutcome::interrupted;
  }
  return ShowOutcome::shown;
}

}  // namespace

// constinit makes the compiler reject run-time initialisation, so static initialisers in other
// files can already use the palettes. They are spans over the arrays above and own nothing.
constinit const Palette CHARS_SIMPLE(SIMPLE);
constinit const Palette CHARS_DETAILED(DETAILED);
constinit const Palette CHARS_BLOCKS(BLOCKS);
constinit const Palette CHARS_UNICODE(UNICODE_SHADES);

Palette shaded_or_simple(Palette shaded) {
  static const bool can_show_shades = platform::stdout_can_encode_shades();
  return can_show_shades ? shaded : CHARS_SIMPLE;
}

platform::TerminalSize terminal_size() {
  if (const auto size = platform::terminal_size()) return {size->columns, size->lines - 2};
  // The two lines are taken off a real terminal only; this fallback is already the frame area.
  return {80, 24};
}

std::optional<std::string> extract_frame(const std::string& video_file, const Number& timestamp, int width,
                                         int height, const platform::CancelToken* cancel) {
  SystemMediaTools tools;
  auto raster = tools.extract_frame(raw_frame_args(timestamp, video_file, width, height, "gray"), cancel);
  // Moves the bytes out of the result instead of copying the raster.
  if (raster) return std::move(raster).value();
  const Error::Kind kind = raster.error().kind;
  // Only these kinds are printed here. For the rest the caller's own "Failed to extract frame"
  // line is the sole message.
  if (kind == Error::Kind::not_found || kind == Error::Kind::permission || kind == Error::Kind::other) {
    print(fmt::format("Error extracting frame: {}\n", raster.error().message));
  }
  return std::nullopt;
}

std::string pixels_to_ascii(std::string_view pixel_data, int width, int height, const Palette& chars) {
  // Negative sizes must be turned away before the casts to unsigned below, and an empty palette
  // before n - 1 and back() are used.
  if (pixel_data.empty() || width <= 0 || height <= 0 || chars.empty()) return {};
  // Multiplied in 64 bits: two large ints could overflow an int, but their product stays below
  // 2^62.
  const auto cells = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixel_data.size() != cells) return {};
  // index = p / 256 * n, truncated and capped; p * n / 256 is exact in integers.
  std::array<const std::string_view*, 256> glyph{};
  const std::size_t n = chars.size();
  // With 10 characters, sample 25 gives 250 / 256 = 0 and sample 26 gives 260 / 256 = 1. The table
  // is filled once per call, so each pixel costs only a lookup.
  for (std::size_t p = 0; p < 256; ++p) glyph[p] = &chars[std::min(p * n / 256, n - 1)];
  std::string text;
  text.reserve(pixel_data.size() * chars.back().size() + static_cast<std::size_t>(height));
  std::size_t i = 0;
  for (int row = 0; row < height; ++row) {
    if (row > 0) text += '\n';
    // The cast matters where char is signed: 0xff would otherwise be -1 and index far outside the
    // table.
    for (int column = 0; column < width; ++column) text += *glyph[static_cast<unsigned char>(pixel_data[i++])];
  }
  return text;
}

double video_duration(const std::string& video_file) {
  SystemMediaTools tools;
  return probe_duration(tools, video_file, nullptr).value_or(10.0);
}

ShowOutcome play_video_ascii(const std::string& video_file, const Number& start_time, const Number& duration,
                             std::int64_t fps, const platform::CancelToken& cancel) {
  if (!path_exists(video_file)) {
    print(fmt::format("Error: Video file not found: {}\n", video_file));
    return ShowOutcome::failed;
  }
  const auto size = terminal_size();
  print(fmt::format("Terminal size: {}x{}\nPlaying {}s from {}s at {} FPS\nPress Ctrl+C to stop\n\n", size.columns,
                    size.lines, duration.text(), start_time.text(), fps));
  // The heading stays up for a second before the first frame clears it. An interrupt in that time
  // skips the frames altogether.
  const ShowOutcome outcome = cancel.wait_for(1.0)
                                  ? ShowOutcome::interrupted
                                  : play_frames(video_file, start_time.value(), duration.value(), fps, size, cancel);
  if (outcome == ShowOutcome::interrupted) print("\n\nPlayback stopped by user\n");
  print(CLEAR_SCREEN);
  return outcome;
}

ShowOutcome preview_single_frame(const std::string& video_file, const Number& timestamp,
                                 const platform::CancelToken& cancel) {
  if (!path_exists(video_file)) {
    print(fmt::format("Error: Video file not found: {}\n", video_file));
    return ShowOutcome::failed;
  }
  const auto size = terminal_size();
  print(fmt::format("Extracting frame at {}s...\n", timestamp.text()));
  const auto raster = extract_frame(video_file, timestamp, size.columns, size.lines, &cancel);
  // Tested before the raster: a cancelled extraction also comes back empty and would otherwise be
  // reported as a failure.
  if (cancel.cancelled()) return ShowOutcome::interrupted;
  if (!raster) {
    print("Failed to extract frame\n");
    return ShowOutcome::failed;
  }
  std::string screen(CLEAR_SCREEN);
  screen += pixels_to_ascii(*raster, size.columns, size.lines);
  screen += fmt::format("\n\nFrame at {}s | Terminal size: {}x{}\n", timestamp.text(), size.columns, size.lines);
  print(screen);
  return ShowOutcome::shown;
}

}  // namespace ostrimo::terminal_video_preview

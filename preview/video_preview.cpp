/*
 * Turns one video frame into coloured terminal text, with grey as the fallback, and builds the
 * text of the colour test. preview_frame settles whether colour can be used, then
 * render_preview_frame has ffmpeg extract a raster and passes it to the matching renderer.
 * Failures come back as an empty value, which show_preview_inline turns into a message.
 */
#include "preview/video_preview.hpp"

#include <filesystem>

#include <fmt/format.h>

#include "conversion/media_tools.hpp"
#include "conversion/system_media_tools.hpp"
#include "common/path_text.hpp"
#include "platform/interrupt.hpp"
#include "preview/terminal_video_preview.hpp"

namespace ostrimo::video_preview {
namespace {

// Six levels 51 apart reach exactly 5 x 51 = 255, the top of a channel.
constexpr int COLOR_STEPS[] = {0, 51, 102, 153, 204, 255};

// Gives 248 / 8 + 1 = 32 greys. One more step would be 256, outside the channel's range.
void append_gradient(std::string& text) {
  for (int v = 0; v <= 248; v += 8) {
    text += rgb_to_ansi_color(v, v, v);
    text += '#';
    text += reset_color();
  }
}

// Red picks the row, green the group of six cells and blue the cell within it, so a row has 6 x 6
// = 36 cells.
void append_rgb_grid(std::string& text) {
  for (int r : COLOR_STEPS) {
    for (int g : COLOR_STEPS) {
      for (int b : COLOR_STEPS) {
        text += rgb_to_ansi_bg(r, g, b);
        text += ' ';
        text += reset_color();
      }
    }
    text += '\n';
  }
}

}  // namespace

std::string rgb_to_ansi_color(int r, int g, int b) { return fmt::format("\x1b[38;2;{};{};{}m", r, g, b); }

std::string rgb_to_ansi_bg(int r, int g, int b) { return fmt::format("\x1b[48;2;{};{};{}m", r, g, b); }

std::string reset_color() { return "\x1b[0m"; }

void clear_screen() { platform::write_stdout("\x1b[2J\x1b[H"); }

void move_cursor_up(int lines) { platform::write_stdout(fmt::format("\x1b[{}A", lines)); }

bool supports_color() { return platform::enable_ansi_colors(); }

platform::TerminalSize terminal_size() { return platform::terminal_size().value_or(platform::TerminalSize{80, 24}); }

// The error is dropped here, so a caller that must tell a cancelled run from a failed one has to
// ask its token.
std::optional<std::string> extract_frame_color(const std::string& video_file, const Number& timestamp, int width,
                                               int height, const platform::CancelToken* cancel) {
  SystemMediaTools tools;
  auto raster = tools.extract_frame(raw_frame_args(timestamp, video_file, width, height, "rgb24"), cancel);
  if (!raster) return std::nullopt;
  return std::move(raster).value();
}

// The renderer is kept per thread so that its buffer is reused between frames; the copy keeps the
// returned text independent of the next call. Colour support is asked only in background mode.
std::string pixels_to_color_ascii(std::string_view pixel_data, int width, int height, bool use_bg) {
  thread_local ColorFrameRenderer renderer;
  return std::string(renderer.render(pixel_data, width, height, use_bg, use_bg && supports_color()));
}

std::string preview_frame(const std::string& video_file, const Number& timestamp, int max_width, int max_height,
                          bool color, bool use_bg, const platform::CancelToken* cancel) {
  return render_preview_frame(video_file, timestamp, max_width, max_height, color && supports_color(), use_bg, cancel);
}

std::string render_preview_frame(const std::string& video_file, const Number& timestamp, int width, int height,
                                 bool use_color, bool use_bg, const platform::CancelToken* cancel) {
  // Checked first, so a missing file starts no ffmpeg.
  if (!path_exists(video_file)) return {};
  if (use_color) {
    // A colour frame settles it, even when its length is wrong and it renders to "".
    if (const auto raster = extract_frame_color(video_file, timestamp, width, height, cancel)) {
      return pixels_to_color_ascii(*raster, width, height, use_bg);
    }
    // A Ctrl+C that ended the colour extraction must not start another ffmpeg.
    if (cancel && cancel->cancelled()) return {};
  }
  // Reached when grey was asked for, or when the colour extraction failed without being cancelled.
  if (const auto raster = terminal_video_preview::extract_frame(video_file, timestamp, width, height, cancel)) {
    return terminal_video_preview::pixels_to_ascii(*raster, width, height);
  }
  return {};
}

void show_preview_inline(const std::string& video_file, const Number& timestamp, int width, int height,
                         bool color) {
  std::string frame = preview_frame(video_file, timestamp, width, height, color, false);
  if (frame.empty()) {
    platform::write_stdout("Preview unavailable\n");
    return;
  }
  // Added to the frame so that both go out in a single write.
  frame += fmt::format("\nTime: {}s\n", fixed_text(timestamp.value(), 2));
  platform::write_stdout(frame);
}

std::string color_test_text(bool supported) {
  std::string text = "Testing terminal color support...\n\n";
  if (!supported) {
    text += "[X] Terminal does not support ANSI colors\n  Color preview will be disabled\n\n";
    return text;
  }
  text += "[OK] Terminal supports ANSI colors!\n\nColor gradient test:\n";
  append_gradient(text);
  text += "\n\nRGB test:\n";
  append_rgb_grid(text);
  text += '\n';
  return text;
}

void test_color_support() { platform::write_stdout(color_test_text(supports_color())); }

}  // namespace ostrimo::video_preview

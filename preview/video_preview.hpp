// One video frame in 24-bit ANSI colour, with the grey renderer as fallback, and the
// colour tool's terminal test. The live progress preview is in live_preview.hpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/number_text.hpp"
#include "platform/cancel_token.hpp"
#include "platform/terminal.hpp"
#include "preview/color_frame_renderer.hpp"
#include "preview/live_preview.hpp"

#ifndef OSTRIMO_PREVIEW_AVAILABLE
#define OSTRIMO_PREVIEW_AVAILABLE 1
#endif

namespace ostrimo::video_preview {

// Whether this build carries the live preview (configure with
// -DOSTRIMO_WITH_PREVIEW=OFF to leave it out; the functions still link).
inline constexpr bool PREVIEW_AVAILABLE = OSTRIMO_PREVIEW_AVAILABLE != 0;

// "ESC[38;2;{r};{g};{b}m": 24-bit foreground colour.
std::string rgb_to_ansi_color(int r, int g, int b);
// "ESC[48;2;{r};{g};{b}m": 24-bit background colour.
std::string rgb_to_ansi_bg(int r, int g, int b);
// "ESC[0m": all attributes back to normal.
std::string reset_color();

// Writes "ESC[2JESC[H" (erase the screen, cursor top left) to standard output.
void clear_screen();
// Writes "ESC[{lines}A" (cursor up) to standard output.
void move_cursor_up(int lines);

// Whether to draw in colour: prepares the console on Windows (always true there),
// elsewhere true exactly when standard output is a terminal. Asked again at every use.
bool supports_color();

// Columns and lines of the terminal on standard output, nothing subtracted; 80 x 24
// when it has no terminal. (The grey unit's terminal_size keeps two lines back.)
platform::TerminalSize terminal_size();

// Has ffmpeg write the rgb24 frame of `video_file` at `timestamp` scaled to
// width x height. Gives the bytes on success, nothing on any failure (no message). A
// pulled `cancel` ends the child at once.
std::optional<std::string> extract_frame_color(const std::string& video_file, const Number& timestamp, int width,
                                               int height, const platform::CancelToken* cancel = nullptr);

// Coloured text of an rgb24 raster (empty stands for none): every cell its own
// escape, every row ended by the reset. Background mode uses shade characters, or
// ".", ":", "#" when supports_color() is false. "" when the length is not w x h x 3.
std::string pixels_to_color_ascii(std::string_view pixel_data, int width, int height, bool use_bg = false);

// One frame of `video_file` as text of exactly max_width x max_height cells: in colour
// when `color` and supports_color(), else (or when no colour frame came) grey. Gives
// "" when the file is missing or no frame came. Runs one or two ffmpeg children; a
// pulled `cancel` (the run's Ctrl+C) after the first starts no second.
std::string preview_frame(const std::string& video_file, const Number& timestamp, int max_width = 80,
                          int max_height = 24, bool color = true, bool use_bg = false,
                          const platform::CancelToken* cancel = nullptr);

// preview_frame with the colour question already answered by the caller.
std::string render_preview_frame(const std::string& video_file, const Number& timestamp, int width, int height,
                                 bool use_color, bool use_bg, const platform::CancelToken* cancel = nullptr);

// Prints the frame and "Time: {timestamp:.2f}s", or "Preview unavailable".
void show_preview_inline(const std::string& video_file, const Number& timestamp, int width = 60, int height = 12,
                         bool color = true);

// The colour tool's terminal test as text: a grey gradient and a 6 x 36 RGB grid when
// `supported`, else the notice that colour preview will be disabled.
std::string color_test_text(bool supported);

// Prints color_test_text(supports_color()) in one write.
void test_color_support();

}  // namespace ostrimo::video_preview

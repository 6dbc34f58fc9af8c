// One video frame as grey characters, and the grey tool's playback and single frame.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/number_text.hpp"
#include "platform/cancel_token.hpp"
#include "platform/terminal.hpp"

namespace ostrimo::terminal_video_preview {

// A character palette from the lightest character (a blank) to the densest; each entry
// is one character as UTF-8. The palettes below are constant data.
using Palette = std::span<const std::string_view>;

// " .:-=+*#%@"
extern const Palette CHARS_SIMPLE;
// 70 characters from " " to "$".
extern const Palette CHARS_DETAILED;
// " ░▒▓█"
extern const Palette CHARS_BLOCKS;
// " ▁▂▃▄▅▆▇█"
extern const Palette CHARS_UNICODE;

// A shade palette when standard output can show "░", else CHARS_SIMPLE (asked once,
// on the first call).
Palette shaded_or_simple(Palette shaded);

// Frame area of the terminal on standard output: its columns and its lines minus 2
// (room for the line under the frame); 80 x 24 when it has no terminal.
platform::TerminalSize terminal_size();

// Has ffmpeg write the grey frame of `video_file` at `timestamp` scaled to
// width x height. Gives the bytes on success, nothing otherwise; prints
// "Error extracting frame: {error}" when ffmpeg cannot be started. Blocks until the
// child has ended; a pulled `cancel` ends it at once.
std::optional<std::string> extract_frame(const std::string& video_file, const Number& timestamp, int width,
                                         int height, const platform::CancelToken* cancel = nullptr);

// Maps a grey raster (one byte per sample; empty stands for none) to `height` lines of
// `width` characters joined by line feeds. Gives "" when the raster does not have
// exactly width x height bytes.
std::string pixels_to_ascii(std::string_view pixel_data, int width, int height,
                            const Palette& chars = CHARS_SIMPLE);

// Duration of a media file in seconds from ffprobe; 10.0 when it cannot be read.
double video_duration(const std::string& video_file);

// How a playback or a single frame ended.
enum class ShowOutcome {
  shown,        // a frame at least was drawn, or none was asked for
  failed,       // the video file is missing, or its first frame could not be extracted
  interrupted,  // Ctrl+C
};

// Plays `duration` seconds from `start_time` at `fps` frames per second as grey text
// filling the terminal, one ffmpeg run per frame, until the stretch ends or a frame
// cannot be extracted. A pulled `cancel` (the tool's Ctrl+C) stops it with "Playback
// stopped by user"; the screen is cleared at the end. Draws nothing when `fps` is not
// above 0.
ShowOutcome play_video_ascii(const std::string& video_file, const Number& start_time, const Number& duration,
                             std::int64_t fps, const platform::CancelToken& cancel);

// Shows the frame at `timestamp` as grey text filling the terminal. Nothing is drawn
// when it fails or `cancel` was pulled while the frame was being extracted.
ShowOutcome preview_single_frame(const std::string& video_file, const Number& timestamp,
                                 const platform::CancelToken& cancel);

}  // namespace ostrimo::terminal_video_preview

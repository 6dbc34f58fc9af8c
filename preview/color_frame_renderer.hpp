// Turns an rgb24 raster into 24-bit ANSI coloured text, one escape per cell.
#pragma once

#include <string>
#include <string_view>

namespace ostrimo::video_preview {

// Renders frames into one buffer that it keeps and reuses, so drawing a frame of a
// size seen before allocates nothing. Not shared between threads.
class ColorFrameRenderer {
 public:
  // Renders width x height cells of `pixel_data` (3 bytes per cell: red, green, blue).
  // Foreground mode: the colour as foreground escape and a CHARS_SIMPLE character by
  // brightness. Background mode (`use_bg`): the colour as background escape and a
  // shade, "░▒▓" with `block_shades`, else ".:#". Each row ends with "ESC[0m"; rows
  // are joined by line feeds. Gives "" when the length is not width x height x 3.
  // The view stays valid until the next call.
  std::string_view render(std::string_view pixel_data, int width, int height, bool use_bg, bool block_shades);

 private:
  std::string buffer_;
};

}  // namespace ostrimo::video_preview

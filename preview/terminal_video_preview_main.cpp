// terminal_video_preview: plays a stretch of a video, or shows one frame, as grey text.
#include "common/guarded_main.hpp"
#include "preview/terminal_video_preview_tool.hpp"

int main(int argc, char** argv) {
  return ostrimo::guarded_main("terminal_video_preview",
                               [&] { return ostrimo::terminal_video_preview::tool_main({argv, argv + argc}); });
}

// video_preview: tests the terminal's 24-bit colour and shows one frame of a video in it.
#include "common/guarded_main.hpp"
#include "preview/video_preview_tool.hpp"

int main(int argc, char** argv) {
  return ostrimo::guarded_main("video_preview", [&] { return ostrimo::video_preview::tool_main({argv, argv + argc}); });
}

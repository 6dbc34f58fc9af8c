// video_preview: tests the terminal's 24-bit colour and shows one frame of a video in it.
#include "preview/video_preview_tool.hpp"

int main(int argc, char** argv) { return ostrimo::video_preview::tool_main({argv, argv + argc}); }

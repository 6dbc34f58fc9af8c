// Reading an input's streams and fitting a profile's list to them.
#include "conversion/source_streams.hpp"

#include <gtest/gtest.h>

namespace ostrimo {
namespace {

using Args = std::vector<std::string>;

// The sample holds one complete stream, one without a pixel format, one without a codec name and
// one without an index, so both the empty defaults and the skipping are exercised.
TEST(SourceStreams, ParsesEveryStreamWithItsPictureFormatAndRotation) {
  const auto streams = parse_streams(R"j({"programs": [], "streams": [
      {"index": 0, "codec_name": "hevc", "codec_type": "video", "pix_fmt": "yuv420p10le",
       "side_data_list": [{"rotation": -90}]},
      {"index": 1, "codec_name": "aac", "codec_type": "audio"},
      {"index": 2, "codec_type": "data"},
      {"codec_name": "no index"}]})j");
  ASSERT_TRUE(streams);
  // Four entries go in and three come out: the one without an index is dropped. The assertion also
  // guards the indexing below.
  ASSERT_EQ(streams->size(), 3u);
  EXPECT_EQ((*streams)[0].pix_fmt, "yuv420p10le");
  EXPECT_EQ((*streams)[0].rotation, -90);
  EXPECT_EQ((*streams)[1].codec_name, "aac");
  EXPECT_EQ((*streams)[2].codec_name, "");
  // Two different refusals: the first text does not parse at all, the second is a valid object
  // whose "streams" is a number instead of a list.
  EXPECT_FALSE(parse_streams("not json"));
  EXPECT_FALSE(parse_streams(R"({"streams": 3})"));
}

TEST(SourceStreams, OnlySourcesThatAreNot8Bit420GetAUniversalPictureFormat) {
  // Builds a source with a single video stream, in which only the pixel format varies; the codec
  // name "x" plays no part in the decision.
  const auto video = [](const std::string& pix_fmt) { return std::vector<SourceStream>{{0, "video", "x", pix_fmt, 0}}; };
  const Args yuv420p = {"-pix_fmt", "yuv420p"};
  EXPECT_EQ(universal_picture_args("libx264", video("yuv420p10le")), yuv420p);
  EXPECT_EQ(universal_picture_args("libx264", video("rgb24")), yuv420p);
  EXPECT_EQ(universal_picture_args("libx264", video("yuv422p10le")), yuv420p);
  EXPECT_EQ(universal_picture_args("libvpx-vp9", video("yuv444p")), yuv420p);
  EXPECT_EQ(universal_picture_args("libx264", video("yuv420p")), Args{});
  // The full-range variant is 8-bit 4:2:0 as well, so it needs no conversion.
  EXPECT_EQ(universal_picture_args("libx264", video("yuvj420p")), Args{});
  // An unnamed format and an empty stream list both mean the source is not known, and then nothing
  // is added.
  EXPECT_EQ(universal_picture_args("libx264", video("")), Args{});
  EXPECT_EQ(universal_picture_args("libx264", {}), Args{});
  // The 10-bit H.265 profile keeps its bits; other encoders choose 4:2:0 themselves.
  EXPECT_EQ(universal_picture_args("libx265", video("yuv420p10le")), Args{});
  EXPECT_EQ(universal_picture_args("libxvid", video("rgb24")), Args{});
}

TEST(SourceStreams, CopyingIntoMatroskaLeavesOutWhatItCannotHold) {
  // Streams 3 and 5 are the ones to go: mov_text is not among the listed subtitle formats, and
  // data streams are refused by type. Stream 4, also a subtitle, stays because subrip is listed.
  const std::vector<SourceStream> streams = {{0, "video", "h264", "yuv420p", 90},
                                             {1, "audio", "aac", "", 0},
                                             {2, "audio", "ac3", "", 0},
                                             {3, "subtitle", "mov_text", "", 0},
                                             {4, "subtitle", "subrip", "", 0},
                                             {5, "data", "", "", 0}};
  const StreamCopy copy = matroska_stream_copy(streams);
  EXPECT_EQ(copy.args, (Args{"-map", "0", "-map", "-0:3", "-map", "-0:5", "-c", "copy"}));
  ASSERT_EQ(copy.left_out.size(), 2u);
  EXPECT_EQ(copy.left_out[0].codec_name, "mov_text");
  EXPECT_EQ(copy.lost_rotation, 90);
  // With no streams there is nothing to exclude, so the whole input is mapped and copied.
  EXPECT_EQ(matroska_stream_copy({}).args, (Args{"-map", "0", "-c", "copy"}));
}

// The first graph has colons after its first comma; they belong to the scale filter and must not
// stop the change. The last two stay as they are: one has an option on fps already, the other does
// not begin with fps.
TEST(SourceStreams, TheFrameRateFilterKeepsTheLastFrame) {
  EXPECT_EQ(keeping_last_frame("fps=10,scale=480:-1:flags=lanczos,split[s0][s1]"),
            "fps=10:eof_action=pass,scale=480:-1:flags=lanczos,split[s0][s1]");
  EXPECT_EQ(keeping_last_frame("fps=8"), "fps=8:eof_action=pass");
  EXPECT_EQ(keeping_last_frame("fps=8:round=up,scale=320:-1"), "fps=8:round=up,scale=320:-1");
  EXPECT_EQ(keeping_last_frame("scale=320:-1,fps=8"), "scale=320:-1,fps=8");
}

TEST(SourceStreams, FittingAListChangesOnlyWhatTheSourceNeeds) {
  // Has something for each stream-dependent rule: a 10-bit picture for the pixel format, a
  // rotation to report and a data stream to leave out.
  const std::vector<SourceStream> ten_bit = {{0, "video", "hevc", "yuv420p10le", 90}, {1, "audio", "aac", "", 0},
                                             {2, "data", "", "", 0}};
  const std::vector<SourceStream> plain = {{0, "video", "h264", "yuv420p", 0}, {1, "audio", "aac", "", 0}};
  // In the Matroska copy, "-ss 2" stays before the input while the maps land between the input and
  // "-t 3". The same kind of copy with no known streams gets no maps, whereas the GIF filter is
  // changed even then.
  const struct {
    Args planned;
    std::vector<SourceStream> streams;
    Args fitted;
  } cases[] = {
      {{"ffmpeg", "-i", "in.mov", "-c:v", "libx264", "-crf", "23", "out.mp4"}, plain,
       {"ffmpeg", "-i", "in.mov", "-c:v", "libx264", "-crf", "23", "out.mp4"}},
      {{"ffmpeg", "-i", "in.mov", "-c:v", "libx264", "-crf", "23", "out.mp4"}, ten_bit,
       {"ffmpeg", "-i", "in.mov", "-c:v", "libx264", "-crf", "23", "-pix_fmt", "yuv420p", "out.mp4"}},
      {{"ffmpeg", "-i", "in.mov", "-c:v", "libx265", "-pix_fmt", "yuv420p10le", "out.mp4"}, ten_bit,
       {"ffmpeg", "-i", "in.mov", "-c:v", "libx265", "-pix_fmt", "yuv420p10le", "out.mp4"}},
      {{"ffmpeg", "-ss", "2", "-i", "in.mov", "-t", "3", "-c:v", "copy", "-c:a", "copy", "out.mkv"}, ten_bit,
       {"ffmpeg", "-ss", "2", "-i", "in.mov", "-map", "0", "-map", "-0:2", "-c", "copy", "-t", "3", "-c:v", "copy",
        "-c:a", "copy", "out.mkv"}},
      {{"ffmpeg", "-i", "in.mov", "-c:v", "copy", "-c:a", "copy", "out.mkv"}, {},
       {"ffmpeg", "-i", "in.mov", "-c:v", "copy", "-c:a", "copy", "out.mkv"}},
      {{"ffmpeg", "-y", "-i", "in.png", "-c:v", "gif", "-vf", "fps=8,scale=320:-1:flags=lanczos", "out.gif"}, {},
       {"ffmpeg", "-y", "-i", "in.png", "-c:v", "gif", "-vf", "fps=8:eof_action=pass,scale=320:-1:flags=lanczos",
        "out.gif"}},
  };
  for (const auto& c : cases) {
    // Fresh for each case, since fit_to_source writes to the notes only for a Matroska copy and
    // would otherwise leave earlier values standing.
    SourceFitNotes notes;
    EXPECT_EQ(fit_to_source(c.planned, c.streams, notes), c.fitted) << c.planned.back();
  }
  SourceFitNotes notes;
  // The returned list is ignored here; this call checks only the notes: the data stream at index 2
  // and the 90 degrees of the video stream.
  fit_to_source({"ffmpeg", "-i", "in.mov", "-c:v", "copy", "out.mkv"}, ten_bit, notes);
  ASSERT_EQ(notes.left_out.size(), 1u);
  EXPECT_EQ(notes.left_out[0].index, 2);
  EXPECT_EQ(notes.lost_rotation, 90);
}

}  // namespace
}  // namespace ostrimo

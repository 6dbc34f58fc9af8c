// The streams of an input as ffprobe lists them, and what a profile's argument list
// must add to fit them: an 8-bit 4:2:0 picture where players expect one, the streams a
// container can hold when they are copied.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion/media_tools.hpp"

namespace ostrimo {

struct SourceStream {
  int index = 0;
  std::string codec_type;  // "video", "audio", "subtitle", "data", "attachment"
  std::string codec_name;  // "h264", "subrip", ...; empty when ffprobe names none
  std::string pix_fmt;     // video: "yuv420p", "yuv420p10le", ...
  int rotation = 0;        // video: degrees its display matrix turns the picture, (-180, 180]
};

// The ffprobe argument list that prints every stream of `media_path` as JSON.
std::vector<std::string> streams_probe_args(const std::string& media_path);

// Reads that probe's output; nothing when it is no JSON with a list of streams.
std::optional<std::vector<SourceStream>> parse_streams(const std::string& probe_output);

// Runs the probe (see run_tool); nothing when ffprobe gives no answer or fails.
std::optional<std::vector<SourceStream>> probe_streams(MediaTools& tools, const std::string& media_path,
                                                       const platform::CancelToken* cancel);

// "-pix_fmt yuv420p" for an encoder that would otherwise keep a picture format most
// players refuse (libx264 makes High 10, 4:2:2 or 4:4:4 profiles of such sources,
// libvpx-vp9 its profiles 1 to 3) when the first video stream is not 8-bit 4:2:0;
// nothing for other encoders, for 4:2:0 sources, and when the source is not known.
std::vector<std::string> universal_picture_args(const std::string& video_codec,
                                                const std::vector<SourceStream>& streams);

// What copying every stream into Matroska takes.
struct StreamCopy {
  std::vector<std::string> args;      // "-map" "0", "-map" "-0:N" for each stream left out, "-c" "copy"
  std::vector<SourceStream> left_out; // streams Matroska cannot hold
  int lost_rotation = 0;              // rotation Matroska cannot store, as in SourceStream; 0 for none
};

// Every stream, chapters and metadata copied; data streams and subtitle formats that
// Matroska cannot hold (such as MP4's mov_text) left out.
StreamCopy matroska_stream_copy(const std::vector<SourceStream>& streams);

// A GIF filter graph whose leading frame-rate filter also passes the last frame on at
// the end, so a still picture or a one-frame clip keeps its one frame: "fps=10,..."
// becomes "fps=10:eof_action=pass,...". Other graphs stay as they are.
std::string keeping_last_frame(const std::string& filter_graph);

// What fitting a list to its source left out or could not keep, for the faces to say.
struct SourceFitNotes {
  std::vector<SourceStream> left_out;  // streams the output container cannot hold
  int lost_rotation = 0;               // degrees of rotation the container cannot store
};

// A planned ffmpeg list ("ffmpeg" first, the input after "-i", the output last) fitted
// to the input's streams: a universal picture format for libx264 and libvpx-vp9 (see
// universal_picture_args) unless the list sets one; for a stream copy into Matroska
// every stream the container holds (see matroska_stream_copy); for GIF frame-rate
// filters the last frame kept (see keeping_last_frame). Without streams (`streams`
// empty: not known) only the GIF filters change.
std::vector<std::string> fit_to_source(std::vector<std::string> args, const std::vector<SourceStream>& streams,
                                       SourceFitNotes& notes);

}  // namespace ostrimo

/*
 * Asks ffprobe for an input's streams, turns its JSON into SourceStream records and adapts a
 * planned ffmpeg argument list to them. probe_streams chains the first steps: streams_probe_args
 * builds the command, run_tool runs it and parse_streams reads the answer. fit_to_source then
 * takes the list and the records and makes up to three separate adjustments: the GIF frame-rate
 * filter, the pixel format, and the stream mapping of a copy into Matroska. The functions keep no
 * state between calls; what a Matroska copy drops or loses goes back through SourceFitNotes.
 */
#include "conversion/source_streams.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "conversion/conversion_plan.hpp"
#include "conversion/media_tools.hpp"

namespace ostrimo {
namespace {

// Picture formats every player takes: 8-bit 4:2:0.
constexpr const char* UNIVERSAL_PIXEL_FORMATS[] = {"yuv420p", "yuvj420p", "nv12", "nv21"};

// Subtitle formats Matroska holds (ffmpeg's Matroska writer).
constexpr const char* MATROSKA_SUBTITLES[] = {"subrip", "ass", "ssa", "webvtt", "dvd_subtitle", "dvb_subtitle",
                                              "hdmv_pgs_subtitle", "text", "arib_caption"};

template <typename Table>
bool listed(const Table& table, const std::string& name) {
  return std::any_of(std::begin(table), std::end(table), [&](const char* entry) { return name == entry; });
}

// A missing key and a value of another type both give an empty string; get would throw on a value
// that is no string.
std::string text_of(const nlohmann::json& object, const char* key) {
  const auto value = object.find(key);
  return value != object.end() && value->is_string() ? value->get<std::string>() : std::string();
}

// The first side data entry with a numeric rotation decides; without one the stream counts as
// unrotated.
int rotation_of(const nlohmann::json& stream) {
  const auto side_data = stream.find("side_data_list");
  if (side_data == stream.end() || !side_data->is_array()) return 0;
  for (const auto& entry : *side_data) {
    if (const auto rotation = entry.find("rotation"); rotation != entry.end() && rotation->is_number()) {
      // As ffmpeg gives it, counter-clockwise, in (-180, 180].
      int degrees = static_cast<int>(rotation->get<double>()) % 360;
      // The remainder lies between -359 and 359, so one turn either way is enough: 270 becomes
      // -90, and -180 becomes 180.
      if (degrees > 180) degrees -= 360;
      if (degrees <= -180) degrees += 360;
      return degrees;
    }
  }
  return 0;
}

// Subtitles are judged by codec name, the three types above them by type alone. Any other type, an
// empty one included, is refused.
bool matroska_holds(const SourceStream& stream) {
  if (stream.codec_type == "video" || stream.codec_type == "audio" || stream.codec_type == "attachment") return true;
  return stream.codec_type == "subtitle" && listed(MATROSKA_SUBTITLES, stream.codec_name);
}

}  // namespace

std::vector<std::string> streams_probe_args(const std::string& media_path) {
  return {FFPROBE, "-v", "error", "-show_entries", "stream=index,codec_type,codec_name,pix_fmt:stream_side_data=rotation",
          "-of", "json", media_path_arg(media_path)};
}

std::optional<std::vector<SourceStream>> parse_streams(const std::string& probe_output) {
  // With exceptions switched off, broken JSON comes back as a discarded value, which is tested
  // before any lookup.
  const auto document = nlohmann::json::parse(probe_output, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return std::nullopt;
  const auto streams = document.find("streams");
  if (streams == document.end() || !streams->is_array()) return std::nullopt;
  std::vector<SourceStream> found;
  for (const auto& stream : *streams) {
    // The index later names the stream in a "-0:N" mapping, so an entry without an integer one is
    // skipped, and the rest of the answer still counts.
    if (!stream.is_object() || !stream.contains("index") || !stream["index"].is_number_integer()) continue;
    found.push_back({stream["index"].get<int>(), text_of(stream, "codec_type"), text_of(stream, "codec_name"),
                     text_of(stream, "pix_fmt"), rotation_of(stream)});
  }
  return found;
}

std::optional<std::vector<SourceStream>> probe_streams(MediaTools& tools, const std::string& media_path,
                                                       const platform::CancelToken* cancel) {
  const auto output = run_tool(tools, streams_probe_args(media_path), cancel, true);
  return output ? parse_streams(*output) : std::nullopt;
}

std::vector<std::string> universal_picture_args(const std::string& video_codec,
                                                const std::vector<SourceStream>& streams) {
  if (video_codec != "libx264" && video_codec != "libvpx-vp9") return {};
  const auto video = std::find_if(streams.begin(), streams.end(), [](const auto& s) { return s.codec_type == "video"; });
  if (video == streams.end() || video->pix_fmt.empty() || listed(UNIVERSAL_PIXEL_FORMATS, video->pix_fmt)) return {};
  return {"-pix_fmt", "yuv420p"};
}

StreamCopy matroska_stream_copy(const std::vector<SourceStream>& streams) {
  StreamCopy copy;
  // Selects all of input 0 first; the negative maps added below take streams out of that
  // selection, so they have to follow it.
  copy.args = {"-map", "0"};
  for (const auto& stream : streams) {
    if (!matroska_holds(stream)) {
      copy.left_out.push_back(stream);
      copy.args.insert(copy.args.end(), {"-map", "-0:" + std::to_string(stream.index)});
    } else if (stream.codec_type == "video" && stream.rotation != 0 && copy.lost_rotation == 0) {
      copy.lost_rotation = stream.rotation;
    }
  }
  copy.args.insert(copy.args.end(), {"-c", "copy"});
  return copy;
}

std::string keeping_last_frame(const std::string& filter_graph) {
  if (filter_graph.rfind("fps=", 0) != 0) return filter_graph;
  const auto end = filter_graph.find_first_of(",;[");
  const std::string first = filter_graph.substr(0, end);
  // A colon means the filter already carries more options, so it stays as written.
  if (first.find(':') != std::string::npos || first.find("eof_action") != std::string::npos) return filter_graph;
  return first + ":eof_action=pass" + (end == std::string::npos ? "" : filter_graph.substr(end));
}

std::vector<std::string> fit_to_source(std::vector<std::string> args, const std::vector<SourceStream>& streams,
                                       SourceFitNotes& notes) {
  if (args.size() < 2) return args;
  // Gives the value after the first match of an option, or args.end(). The last element, the
  // output, is not searched, so a match has an element after it.
  const auto value_of = [&](std::string_view option) {
    const auto found = std::find(args.begin(), args.end() - 1, option);
    return found != args.end() - 1 ? found + 1 : args.end();
  };
  const auto codec = value_of("-c:v");
  // A copy, because args is replaced and grown below, which would leave an iterator or reference
  // into it dangling.
  const std::string video_codec = codec != args.end() ? *codec : "";
  if (const auto filter = value_of("-vf"); video_codec == "gif" && filter != args.end()) {
    *filter = keeping_last_frame(*filter);
  }
  if (value_of("-pix_fmt") == args.end()) args = insert_before_output(args, universal_picture_args(video_codec, streams));
  const std::string& output = args.back();
  const bool into_matroska = output.size() > 4 && output.compare(output.size() - 4, 4, ".mkv") == 0;
  // Searched for only now, since the pixel format step may have moved the list's elements.
  const auto input = value_of("-i");
  if (video_codec == "copy" && into_matroska && !streams.empty() && input != args.end()) {
    StreamCopy copy = matroska_stream_copy(streams);
    // Goes right after the input, ahead of the profile's own output options, so that a later
    // "-c:v" or "-c:a" still overrides the general "-c copy", which then covers the remaining
    // streams, such as subtitles.
    args.insert(input + 1, copy.args.begin(), copy.args.end());
    notes.left_out = std::move(copy.left_out);
    notes.lost_rotation = copy.lost_rotation;
  }
  return args;
}

}  // namespace ostrimo

// What a face asks to convert, and the checks that come before anything runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/catalogue.hpp"
#include "conversion/source_streams.hpp"
#include "common/clip_value.hpp"
#include "base/result.hpp"

namespace ostrimo {

struct ClipRange {
  ClipValue start;
  ClipValue end;
  ClipValue duration;
  bool any_present() const { return start.present() || end.present() || duration.present(); }
};

// The five codec values a profile hands to ffmpeg, as the window's editable fields give
// them for one conversion.
struct CodecValues {
  std::string video_codec;
  std::string crf;
  std::string preset;
  std::string audio_codec;
  std::string audio_bitrate;
};

// Which face asks. The window's list differs from the command line's: the input path
// goes as given (not normalised), the output is a name placed in the input's folder,
// "-crf" and the preset are left out for the codecs "copy" and "gif", and ffmpeg is
// asked for "-progress" "pipe:1".
enum class FacePolicy { command_line, window };

struct ConversionRequest {
  std::string input;                  // as the user gave it
  // Command line: the output path as given; nothing or empty: derived beside the input.
  // Window: the output name (trimmed), which goes into the input's folder with the
  // profile's extension appended unless it ends with it already.
  std::optional<std::string> output;
  std::string format_name;            // a format of the catalogue, compared exactly
  std::string profile_name;           // a built-in profile of that format
  ClipRange clip;
  std::optional<CodecValues> codecs = std::nullopt;  // takes the place of the profile's codec values
  FacePolicy face = FacePolicy::command_line;
  // The input's streams as the face probed them (probe_streams); empty when not known.
  // The plan fits the profile's list to them.
  std::vector<SourceStream> source_streams = {};
  // A size in bytes the output is to fit in; nothing: the profile's own quality.
  std::optional<std::uint64_t> target_bytes = std::nullopt;
};

enum class RequestFault { input_not_found, unknown_format, unknown_profile };

// The format and profile a request names, once its checks have passed.
struct CatalogueChoice {
  const FormatEntry* format = nullptr;
  ProfileRecord profile;  // a catalogue profile's record, or a custom one
};

// Checks, in this order, that something exists at the input, that the format is in
// the catalogue and that the profile belongs to it. Gives the first fault. Looks at the
// file system; any thread.
Result<CatalogueChoice, RequestFault> check_request(const ConversionRequest& request);

// Whether something exists at the output path (for an image-sequence pattern: its
// first numbered file), so that writing there would replace it.
bool output_exists(const std::string& output);

// Whether writing `output` would write over `input` itself: the same file by device
// and inode (a link, another spelling), or, while either is missing, the same path
// once both are made absolute and normalised. For an image-sequence pattern its first
// numbered file counts. Each face asks once, before its question about an existing
// output; the runner does not ask again.
bool output_is_input(const std::string& input, const std::string& output);

}  // namespace ostrimo

// Explains a run that failed because the installed ffmpeg lacks an encoder: which one,
// and which profiles of the chosen format that ffmpeg can run instead. Both faces use
// it after a failed run only, so a successful run starts no extra process.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "conversion/media_tools.hpp"

namespace ostrimo {

// What ffmpeg's error line says is missing: an encoder by name ("Unknown encoder
// 'libx265'"), an encoder for a codec ("Encoder (codec hevc) not found ...", "Default
// encoder for format mp4 (codec h264) is probably disabled"), or neither ("... Encoder
// not found").
struct EncoderFault {
  std::string encoder;
  std::string codec;
  bool operator==(const EncoderFault&) const = default;
};

// The fault an error line reports, or nothing when it reports something else.
std::optional<EncoderFault> parse_encoder_fault(std::string_view error_line);

// One line of `ffmpeg -encoders`: the encoder's name and the codec it writes (its own
// name when the line names no other codec).
struct EncoderEntry {
  std::string name;
  std::string codec;
  bool operator==(const EncoderEntry&) const = default;
};

// The encoders that `ffmpeg -encoders` lists (the lines after its " ------" rule).
std::vector<EncoderEntry> parse_encoder_list(std::string_view listing);

// Whether ffmpeg, given `name` after "-c:v" or "-c:a", finds an encoder among
// `encoders`: one of that name, or else one that writes the codec of that name.
bool can_encode(const std::vector<EncoderEntry>& encoders, std::string_view name);

// The encoder names an argument list asks for ("-c:v", "-c:a" and their other
// spellings), "copy" left out, in order.
std::vector<std::string> encoders_asked(const std::vector<std::string>& args);

// The names of the format's profiles whose every encoder is among `encoders`, in
// catalogue order.
std::vector<std::string> runnable_profiles(const FormatEntry& format, const std::vector<EncoderEntry>& encoders);

// The argument list that prints ffmpeg's encoders.
std::vector<std::string> encoder_listing_args();

// Runs that listing through `tools` with `cancel` (see run_tool); nothing when ffmpeg
// gives no answer, fails or lists nothing. Safe on any thread.
std::optional<std::vector<EncoderEntry>> list_encoders(MediaTools& tools, const platform::CancelToken* cancel);

struct MissingEncoder {
  std::string encoder;      // the encoder this ffmpeg lacks; "" when not known
  std::string codec;        // the codec ffmpeg named when it named no encoder
  std::string format_name;  // "" when it is not a catalogue format
  std::optional<std::vector<std::string>> runnable;  // nothing when the encoders could not be listed
  bool operator==(const MissingEncoder&) const = default;
};

// Puts a fault together with the run's arguments and the listed encoders (an unnamed
// encoder is the first one asked for that the listing lacks).
MissingEncoder describe_missing_encoder(const EncoderFault& fault, const std::vector<std::string>& args,
                                        const std::string& format_name,
                                        const std::optional<std::vector<EncoderEntry>>& encoders);

// For a failed run's error line: when it reports a missing encoder, lists ffmpeg's
// encoders (one child process, see list_encoders) and describes what is missing;
// otherwise nothing and starts nothing.
std::optional<MissingEncoder> explain_missing_encoder(MediaTools& tools, const std::string& error_line,
                                                      const std::vector<std::string>& args,
                                                      const std::string& format_name,
                                                      const platform::CancelToken* cancel);

// The sentences that tell the user, without tags or full stops: what is missing, and
// which profiles of the format can run (left out when the encoders could not be listed).
std::vector<std::string> missing_encoder_lines(const MissingEncoder& missing);

}  // namespace ostrimo

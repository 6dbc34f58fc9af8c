// What a face asks to convert, and the checks that come before anything runs.
#pragma once

#include <optional>
#include <string>

#include "catalogue/catalogue.hpp"
#include "common/clip_value.hpp"
#include "common/result.hpp"

namespace ostrimo {

struct ClipRange {
  ClipValue start;
  ClipValue end;
  ClipValue duration;
  bool any_present() const { return start.present() || end.present() || duration.present(); }
};

struct ConversionRequest {
  std::string input;                  // as the user gave it
  std::optional<std::string> output;  // as given; nothing or empty: derived beside the input
  std::string format_name;            // a format of the catalogue, compared exactly
  std::string profile_name;           // a built-in profile of that format
  ClipRange clip;
};

enum class RequestFault { input_not_found, unknown_format, unknown_profile };

// The format and profile a request names, once its checks have passed.
struct CatalogueChoice {
  const FormatEntry* format = nullptr;
  const CatalogueRecord* profile = nullptr;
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
// numbered file counts.
bool output_is_input(const std::string& input, const std::string& output);

}  // namespace ostrimo

// The output names of a batch, chosen for all its items at once before any runs, so
// that no item writes over another's output and every run of the same batch (a rerun,
// another shard of it) chooses the same names. Looks at no file.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion_request.hpp"

namespace ostrimo {

// One item of a batch before its output is chosen.
struct BatchInput {
  ConversionRequest request;  // the output in it, when given, is kept as it is
  // The folder, below a folder named in the batch, that the input was found in ("" for
  // an input named itself); its outputs mirror it below an output folder.
  std::string found_below;
};

struct OutputName {
  // The path the item writes; nothing when its format or profile is unknown (the
  // conversion reports that when the item's turn comes).
  std::optional<std::string> output;
  // When the derived name was already another item's: that item's position and the
  // name it would have had.
  std::optional<std::size_t> taken_by;
  std::string wanted;
};

// The outputs of the items in order. A given output is kept. A derived one is made
// beside the input as the conversion derives it, or, with `output_folder`, under that
// folder in the input's `found_below` folder. A derived output that is an earlier
// item's output, or any item's given output, is the same file (compared as absolute
// normal paths) gets the input's extension added to its stem ("clip.mov" gives
// "clip_mov_converted.mp3"), then a number ("clip_mov_2_converted.mp3"), until it is
// free.
std::vector<OutputName> choose_output_names(const std::vector<BatchInput>& items,
                                            const std::optional<std::string>& output_folder);
// The same with the profiles found by `profile_of` (custom ones too) instead of the
// catalogue's: an item whose profile it does not find gets no output.
using OutputProfileLookup = std::function<std::optional<ProfileRecord>(const ConversionRequest&)>;
std::vector<OutputName> choose_output_names(const std::vector<BatchInput>& items,
                                            const std::optional<std::string>& output_folder,
                                            const OutputProfileLookup& profile_of);

// The positions of the first two items whose given outputs are the same file, if any.
std::optional<std::pair<std::size_t, std::size_t>> repeated_given_output(const std::vector<BatchInput>& items);

// The key under which two spellings of one path compare equal: absolute, normalised.
std::string output_key(const std::string& path);

}  // namespace ostrimo

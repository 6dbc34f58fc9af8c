/*
 * Output paths are chosen in two passes over one map from a normalised path to the item that owns
 * it. The first pass claims the given outputs; the second derives the rest in batch order and
 * tries other stems until the key is free, claiming each result before the next item is handled.
 * Profiles come from a lookup passed in, which the shorter overload fills from the catalogue.
 */
#include "queue/output_names.hpp"

#include <filesystem>
#include <map>
#include <system_error>

#include "common/path_text.hpp"
#include "conversion/conversion_plan.hpp"
#include "platform/utf8_path.hpp"

namespace ostrimo {
namespace {

// An empty output string counts as not given, so such an item gets a derived name.
bool has_given_output(const BatchInput& item) { return item.request.output && !item.request.output->empty(); }

const CatalogueRecord* catalogue_profile_of(const ConversionRequest& request, const FormatEntry*& format) {
  format = FORMATS.find(request.format_name);
  return format ? format->find_profile(request.profile_name) : nullptr;
}

// The derived output of an input renamed to `stem` (extension kept), in the folder
// the item's outputs go to.
std::string derived_output(const BatchInput& item, const std::string& stem, const FormatEntry& format,
                           const ProfileRecord& profile, const std::optional<std::string>& output_folder) {
  const std::string& input = item.request.input;
  const std::string folder = output_folder ? join_path(*output_folder, item.found_below)
                                           : directory_of(normal_path(input));
  // This is an invented input path: changing its stem lets the usual derivation build the retry.
  // For "clip.mov" and the stem "clip_mov" it is "clip_mov.mov", which derives
  // "clip_mov_converted.mp3".
  const std::string renamed = join_path(folder, stem + inner_extension(input));
  return derive_output_path(renamed, std::nullopt, format, profile, item.request.clip);
}

}  // namespace

std::string output_key(const std::string& path) {
  std::error_code error;
  // The error code form avoids an exception; on failure the key falls back to the normalised text.
  // Symbolic links are not resolved, since normalising is purely lexical.
  const auto absolute = std::filesystem::absolute(platform::path_from_utf8(path), error);
  if (error) return normal_path(path);
  return platform::path_to_utf8(absolute.lexically_normal());
}

std::vector<OutputName> choose_output_names(const std::vector<BatchInput>& items,
                                            const std::optional<std::string>& output_folder) {
  return choose_output_names(items, output_folder, [](const ConversionRequest& request) -> std::optional<ProfileRecord> {
    const FormatEntry* format = nullptr;
    const CatalogueRecord* profile = catalogue_profile_of(request, format);
    return profile ? std::optional<ProfileRecord>(*profile) : std::nullopt;
  });
}

std::vector<OutputName> choose_output_names(const std::vector<BatchInput>& items,
                                            const std::optional<std::string>& output_folder,
                                            const OutputProfileLookup& profile_of) {
  std::map<std::string, std::size_t> owner;  // output key -> position of the item writing it
  // Given outputs are claimed first so that even an earlier item's derived name gives way to them.
  // If two items give the same path, emplace keeps the earlier owner.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (has_given_output(items[i])) owner.emplace(output_key(*items[i].request.output), i);
  }
  std::vector<OutputName> names(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const BatchInput& item = items[i];
    if (has_given_output(item)) {
      names[i].output = normal_path(*item.request.output);
      continue;
    }
    const FormatEntry* format = FORMATS.find(item.request.format_name);
    const std::optional<ProfileRecord> profile = format ? profile_of(item.request) : std::nullopt;
    // The entry stays without an output and claims no key, so it blocks no other item.
    if (!profile) continue;
    const std::string stem = inner_stem(item.request.input);
    std::string output = derived_output(item, stem, *format, *profile, output_folder);
    const auto taken = owner.find(output_key(output));
    if (taken != owner.end()) {
      // This records the owner of the first choice only; owners of retried names are not kept.
      names[i].taken_by = taken->second;
      names[i].wanted = output;
      const std::string extension = inner_extension(item.request.input);
      // The empty check matters because substr(1) throws on an empty string. Without an extension
      // the tagged stem equals the plain one, which is already taken, so the loop goes on to "_2".
      const std::string tagged = extension.empty() ? stem : stem + "_" + to_lower_ascii(extension.substr(1));
      output = derived_output(item, tagged, *format, *profile, output_folder);
      // The loop ends because the map is finite and each number gives a new stem.
      for (int number = 2; owner.count(output_key(output)); ++number) {
        output = derived_output(item, tagged + "_" + std::to_string(number), *format, *profile, output_folder);
      }
    }
    owner.emplace(output_key(output), i);
    names[i].output = output;
  }
  return names;
}

std::optional<std::pair<std::size_t, std::size_t>> repeated_given_output(const std::vector<BatchInput>& items) {
  std::map<std::string, std::size_t> first;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!has_given_output(items[i])) continue;
    // On a repeat, emplace inserts nothing and returns the existing entry, which holds the earlier
    // position.
    const auto [at, fresh] = first.emplace(output_key(*items[i].request.output), i);
    if (!fresh) return std::pair(at->second, i);
  }
  return std::nullopt;
}

}  // namespace ostrimo

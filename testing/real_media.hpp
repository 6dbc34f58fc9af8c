// Footage made and read with the real ffmpeg and ffprobe, for tests that convert real
// media.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ostrimo::testing {

// Runs the real ffmpeg quietly with `args` (inputs, codecs, options) and `file` last,
// overwriting it; gives `file`. Throws std::runtime_error with ffmpeg's reason when it fails.
std::filesystem::path make_footage(const std::filesystem::path& file, const std::vector<std::string>& args);

// ffprobe's "-show_entries `entries`" of `file` as JSON; a discarded value when ffprobe
// printed none.
nlohmann::json probe_media(const std::filesystem::path& file, const std::string& entries);

}  // namespace ostrimo::testing

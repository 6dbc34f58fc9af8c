// The two batch forms, a JSON job file and a list of files and folders, run on one
// engine: the batch queue and its runner, with this face's lines.
#pragma once

#include <cstdint>

#include <optional>
#include <string>
#include <vector>

#include "cli/convert_file.hpp"
#include "common/clip_value.hpp"

namespace ostrimo::cli {

struct BatchSettings {
  bool verbose = false;
  bool stop_on_error = true;  // job files only: a file list never stops early
  int jobs = 1;               // conversions at once; 0 chooses (automatic_job_count)
  // Derived outputs go under this folder, mirroring the folders below a named folder.
  std::optional<std::string> output_dir;
  // A job whose output exists is skipped; outputs are written under a temporary name.
  bool skip_existing = false;
  int shard_index = 1;  // this process runs the jobs at positions i with
  int shard_count = 1;  // i mod shard_count = shard_index - 1
  std::optional<std::uint64_t> target_bytes;  // file lists only: every file's target size
};

// Validates every job of the file, then converts this shard's jobs. Returns 0 when
// every job run succeeded or was skipped, 130 when the token was cancelled, else 1.
int batch_convert_json(const std::string& json_file, const ConversionContext& context,
                       const BatchSettings& settings = {});

// Converts every listed file, and the media files under every listed folder, with one
// format, profile and clip range. Returns 0 when every file run succeeded or was
// skipped, 130 when the token was cancelled, else 1.
int batch_convert(const std::vector<std::string>& paths, const std::string& format_name,
                  const std::string& profile_name, const ConversionContext& context,
                  const BatchSettings& settings = {}, const ClipRange& clip = {});

}  // namespace ostrimo::cli

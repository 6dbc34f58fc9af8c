// The command line's options, as the parser reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/option_parser.hpp"

namespace ostrimo::cli {

struct CliOptions {
  std::optional<std::string> input;
  std::optional<std::string> output;
  std::optional<std::string> format;
  std::optional<std::string> profile;
  std::optional<std::string> start_time;
  std::optional<std::string> end_time;
  std::optional<std::string> duration;
  std::optional<std::uint64_t> target_size;  // bytes
  bool list_formats = false;
  std::optional<std::string> list_profiles;
  bool show_octopus = false;
  bool stats = false;
  std::optional<std::vector<std::string>> batch;
  std::optional<std::string> batch_json;
  bool no_stop_on_error = false;
  int jobs = 1;  // 0 for "auto"
  std::optional<std::string> output_dir;
  bool skip_existing = false;
  int shard_index = 1;  // K of --shard K/N, from 1
  int shard_count = 1;  // N
  bool verbose = false;
  bool interactive = false;
  bool preview = false;
  double preview_interval = 2.0;
};

// The command line's option table: every option in help order.
const OptionTable& cli_option_table();

struct CliParse {
  ParseOutcome::Kind kind = ParseOutcome::Kind::parsed;
  CliOptions options;
  std::string text;  // help, version or usage error text
};

// Parses the arguments (program name excluded), including the check that
// --preview-interval is a positive number, as a job file's preview_interval must be,
// and that --target-size reads as a size.
CliParse parse_cli_options(const std::vector<std::string>& args);

}  // namespace ostrimo::cli

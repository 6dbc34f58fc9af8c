/*
 * Defines the table of command line options and turns the arguments into CliOptions.
 * parse_cli_options hands the table to parse_arguments, then copies the results over by key and
 * converts those that need more than their text: the target size, the batch counts and the preview
 * interval. A value refused at this stage becomes a usage error with the same table's usage text
 * in front. Any outcome other than a successful parse goes back early with its text and default
 * options.
 */
#include "cli/cli_options.hpp"

#include <fmt/format.h>

#include "common/number_text.hpp"
#include "conversion/target_size.hpp"

namespace ostrimo::cli {

// The third entry of each row is the key under which parse_cli_options fetches the value, so
// "--target-size" is read as "target_size". The compiler does not check that the two match: rename
// a key in both places. A 0 in the second entry means that the option has no short letter.
const OptionTable& cli_option_table() {
  // Built once, on the first call, and shared by later callers through the returned reference.
  static const OptionTable table = {
      "ostrimo",
      "Ostrimo - Universal Media Converter CLI",
      "For GUI mode, run without arguments",
      "input",
      "Input video file",
      {
          {"output", 'o', "output", Arity::one, nullptr, "Output file path (auto-generated if not specified)"},
          {"format", 'f', "format", Arity::one, nullptr, "Output format (e.g., MP4, WebM, MKV)"},
          {"profile", 'p', "profile", Arity::one, nullptr, "Encoding profile (e.g., 'Balanced H.264')"},
          {"start", 's', "start_time", Arity::one, nullptr, "Start time (HH:MM:SS or seconds)"},
          {"end", 'e', "end_time", Arity::one, nullptr, "End time (HH:MM:SS or seconds)"},
          {"duration", 'd', "duration", Arity::one, nullptr, "Duration in seconds (alternative to --end)"},
          {"target-size", 0, "target_size", Arity::one, "SIZE",
           "Fit the output into SIZE: a number with KB, MB or GB (no unit: MB), in place of the profile's quality"},
          {"list-formats", 0, "list_formats", Arity::none, nullptr, "List all available formats"},
          {"list-profiles", 0, "list_profiles", Arity::one, "FORMAT", "List profiles for a format"},
          {"show-octopus", 0, "show_octopus", Arity::none, nullptr, "Show the Ostrimo mascot"},
          {"stats", 0, "stats", Arity::none, nullptr, "Show conversion statistics"},
          {"batch", 0, "batch", Arity::one_or_more, nullptr, "Process multiple files"},
          {"batch-json", 0, "batch_json", Arity::one, "FILE", "Process jobs from JSON file"},
          {"no-stop-on-error", 0, "no_stop_on_error", Arity::none, nullptr,
           "Continue processing jobs even if one fails (for --batch-json)"},
          {"jobs", 'j', "jobs", Arity::one, "N|auto",
           "Conversions of a batch run at once (default 1); auto: one per core when no profile runs a video "
           "encoder (audio, copies, GIF, PNG, TIFF), else half the cores"},
          {"output-dir", 0, "output_dir", Arity::one, "DIR",
           "Write a batch's derived outputs under DIR, mirroring the folders below each folder given to --batch"},
          {"skip-existing", 0, "skip_existing", Arity::none, nullptr,
           "Skip batch jobs whose output exists; write outputs under a temporary name until complete"},
          {"shard", 0, "shard", Arity::one, "K/N",
           "Run only the batch jobs at positions i (from 0) with i mod N = K-1, to share a batch among N runs"},
          {"verbose", 'v', "verbose", Arity::none, nullptr, "Show detailed output"},
          {"interactive", 'i', "interactive", Arity::none, nullptr, "Run in interactive mode"},
          {"preview", 0, "preview", Arity::none, nullptr,
           "Show live video preview during conversion (replaces progress bar)"},
          {"preview-interval", 0, "preview_interval", Arity::one, "SECONDS",
           "Preview update interval in seconds, a positive number (default: 2.0)", ValueKind::positive_number},
      },
      "Ostrimo 0.1",
  };
  return table;
}

namespace {

// A whole number from 1 to `limit`, all digits.
std::optional<int> count_of(const std::string& text, int limit) {
  // Nine digits at most keep std::stoi in range: 999999999 fits a 32-bit int, while ten digits
  // might not and would throw. Signs, blanks and decimal points are refused as non-digits; leading
  // zeros pass, so "007" is 7.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int value = std::stoi(text);
  if (value < 1 || value > limit) return std::nullopt;
  return value;
}

// Upper limit of --jobs, also quoted in its error message.
constexpr int MAX_JOBS = 256;
// Upper limit of N in --shard. It has seven digits, within the nine that count_of accepts.
constexpr int MAX_SHARDS = 1000000;

// Reads --jobs and --shard into `o`; gives the usage error's message for a bad value.
std::optional<std::string> read_batch_values(const ParsedArgs& parsed, CliOptions& o) {
  // Leaves the fields of an option that was not given at their defaults: one job at a time, shard
  // 1 of 1.
  if (const auto jobs = parsed.value("jobs")) {
    const auto count = count_of(*jobs, MAX_JOBS);
    if (*jobs == "auto") {
      // 0 cannot clash with a number the user typed, since count_of refuses anything below 1.
      o.jobs = 0;
    } else if (count) {
      o.jobs = *count;
    } else {
      return fmt::format("argument -j/--jobs: expected a whole number from 1 to {} or 'auto', got '{}'", MAX_JOBS,
                         *jobs);
    }
  }
  if (const auto shard = parsed.value("shard")) {
    const auto slash = shard->find('/');
    // N is read first because it is the limit for K. With "2/4" the count is 4 and K = 2 passes;
    // with "5/4" K exceeds 4 and is refused. The split is at the first slash, so "1/2/3" fails on
    // "2/3", which is not all digits.
    const auto count = slash == std::string::npos ? std::nullopt : count_of(shard->substr(slash + 1), MAX_SHARDS);
    const auto index = count ? count_of(shard->substr(0, slash), *count) : std::nullopt;
    // Testing the index is enough: without a slash or a valid N it is empty too.
    if (!index) return fmt::format("argument --shard: expected K/N with 1 <= K <= N, got '{}'", *shard);
    // Both fields are set together, after both have passed, so a bad --shard never leaves half a
    // setting.
    o.shard_index = *index;
    o.shard_count = *count;
  }
  return std::nullopt;
}

}  // namespace

CliParse parse_cli_options(const std::vector<std::string>& args) {
  const OptionTable& table = cli_option_table();
  ParseOutcome outcome = parse_arguments(table, args);
  CliParse result{outcome.kind, {}, outcome.text};
  // Help, version and usage errors leave here: the kind and text are already in `result`, and the
  // options keep their defaults.
  if (outcome.kind != ParseOutcome::Kind::parsed) return result;

  const ParsedArgs& parsed = outcome.args;
  CliOptions& o = result.options;
  o.input = parsed.positional;
  o.output = parsed.value("output");
  o.format = parsed.value("format");
  o.profile = parsed.value("profile");
  o.start_time = parsed.value("start_time");
  o.end_time = parsed.value("end_time");
  o.duration = parsed.value("duration");
  if (const auto size = parsed.value("target_size")) {
    o.target_size = parse_target_size(*size);
    // An unreadable size is turned into a usage error here instead of passing as "no target size",
    // which an empty target_size would otherwise mean. The options read so far stay in the result,
    // so callers must look at `kind` before using them.
    if (!o.target_size) {
      result.kind = ParseOutcome::Kind::usage_error;
      result.text = usage_text(table) + fmt::format("{}: error: argument --target-size: invalid size: '{}' (a positive "
                                                    "number with an optional unit KB, MB or GB)\n",
                                                    table.prog, *size);
      return result;
    }
  }
  o.list_formats = parsed.flag("list_formats");
  o.list_profiles = parsed.value("list_profiles");
  o.show_octopus = parsed.flag("show_octopus");
  o.stats = parsed.flag("stats");
  o.batch = parsed.values_of("batch");
  o.batch_json = parsed.value("batch_json");
  o.no_stop_on_error = parsed.flag("no_stop_on_error");
  o.output_dir = parsed.value("output_dir");
  o.skip_existing = parsed.flag("skip_existing");
  // Adds the program name and the usage text to the bare message, giving it the same form as the
  // size error above.
  if (const auto fault = read_batch_values(parsed, o)) {
    result.kind = ParseOutcome::Kind::usage_error;
    result.text = usage_text(table) + fmt::format("{}: error: {}\n", table.prog, *fault);
    return result;
  }
  o.verbose = parsed.flag("verbose");
  o.interactive = parsed.flag("interactive");
  o.preview = parsed.flag("preview");
  // Without the option the default of 2.0 stays. The result of parse_decimal is not looked at,
  // because the table marks this option as positive_number and the parser has checked it by now.
  if (const auto interval = parsed.value("preview_interval")) parse_decimal(*interval, o.preview_interval);
  return result;
}

}  // namespace ostrimo::cli

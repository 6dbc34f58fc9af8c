#include "cli/cli_options.hpp"

#include <fmt/format.h>

#include "common/number_text.hpp"

namespace ostrimo::cli {

const OptionTable& cli_option_table() {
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
          {"list-formats", 0, "list_formats", Arity::none, nullptr, "List all available formats"},
          {"list-profiles", 0, "list_profiles", Arity::one, "FORMAT", "List profiles for a format"},
          {"show-octopus", 0, "show_octopus", Arity::none, nullptr, "Show the Ostrimo mascot"},
          {"stats", 0, "stats", Arity::none, nullptr, "Show conversion statistics"},
          {"batch", 0, "batch", Arity::one_or_more, nullptr, "Process multiple files"},
          {"batch-json", 0, "batch_json", Arity::one, "FILE", "Process jobs from JSON file"},
          {"no-stop-on-error", 0, "no_stop_on_error", Arity::none, nullptr,
           "Continue processing jobs even if one fails (for --batch-json)"},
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

CliParse parse_cli_options(const std::vector<std::string>& args) {
  const OptionTable& table = cli_option_table();
  ParseOutcome outcome = parse_arguments(table, args);
  CliParse result{outcome.kind, {}, outcome.text};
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
  o.list_formats = parsed.flag("list_formats");
  o.list_profiles = parsed.value("list_profiles");
  o.show_octopus = parsed.flag("show_octopus");
  o.stats = parsed.flag("stats");
  o.batch = parsed.values_of("batch");
  o.batch_json = parsed.value("batch_json");
  o.no_stop_on_error = parsed.flag("no_stop_on_error");
  o.verbose = parsed.flag("verbose");
  o.interactive = parsed.flag("interactive");
  o.preview = parsed.flag("preview");
  if (const auto interval = parsed.value("preview_interval")) parse_decimal(*interval, o.preview_interval);
  return result;
}

}  // namespace ostrimo::cli

/*
 * Turns a command line into one action and an exit status. ostrimo_cli_main answers help, version
 * and usage errors itself; a parsed line first gets its cancel token connected to the interrupt
 * watchers and then goes to dispatch. There the first matching option picks the action, and the
 * converting ones receive a context that ties together the statistics store, the token and the
 * media tools. The token has to be connected before dispatch and disconnected before it goes out
 * of scope.
 */
#include "cli/ostrimo_cli.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <memory>

#include "cli/banners.hpp"
#include "cli/batch_convert.hpp"
#include "cli/cli_options.hpp"
#include "cli/convert_file.hpp"
#include "cli/listings.hpp"
#include "cli/show_stats.hpp"
#include "common/number_text.hpp"
#include "conversion/system_media_tools.hpp"
#include "platform/interrupt.hpp"
#include "stats/conversion_stats.hpp"

namespace ostrimo::cli {
namespace {

// Empty text counts as missing, so `-f ""` gets the same error as no -f at all.
bool given(const std::optional<std::string>& value) { return value && !value->empty(); }

// Unlike given(), this keeps empty text as a value; only an absent option gives the default
// ClipValue.
ClipValue clip(const std::optional<std::string>& value) { return value ? ClipValue(*value) : ClipValue(); }

ClipRange clip_range(const CliOptions& o) { return {clip(o.start_time), clip(o.end_time), clip(o.duration)}; }

// The values are matched to the fields by position, so their order must follow BatchSettings. The
// no_stop_on_error switch is inverted on the way.
BatchSettings batch_settings(const CliOptions& o) {
  return {o.verbose,         !o.no_stop_on_error, o.jobs,       o.output_dir, o.skip_existing,
          o.shard_index,     o.shard_count,       o.target_size};
}

int run_batch(const CliOptions& o, const ConversionContext& context) {
  if (!given(o.format) || !given(o.profile)) {
    fmt::print("[X] Error: --format and --profile required for batch mode\n");
    return 1;
  }
  print_octopus(true);
  // dispatch has already checked that the batch list exists and is not empty, which this
  // dereference relies on.
  return batch_convert(*o.batch, *o.format, *o.profile, context, batch_settings(o), clip_range(o));
}

// Format is checked before profile, so the second hint can name the chosen format. The banner
// waits until both are present, which keeps it out of the error output.
int run_conversion(const CliOptions& o, const ConversionContext& context) {
  if (!given(o.format)) {
    fmt::print("[X] Error: --format is required for conversion\n");
    fmt::print("[!] Use --list-formats to see available formats\n");
    return 1;
  }
  if (!given(o.profile)) {
    fmt::print("[X] Error: --profile is required for conversion\n");
    fmt::print("[!] Use --list-profiles {} to see available profiles\n", *o.format);
    return 1;
  }
  print_octopus(true);
  ConversionRequest request{*o.input, o.output, *o.format, *o.profile, clip_range(o)};
  request.target_bytes = o.target_size;
  const bool ok = convert_file_cli(request, {o.verbose, o.preview, Number::real(o.preview_interval)}, context);
  return ok ? 0 : 1;
}

// The order of the branches is the precedence: `--show-octopus --list-formats` prints only the
// octopus. A line that names no action, such as `-v` alone, falls through to status 0 without
// output.
int dispatch(const CliOptions& o, const platform::CancelToken& cancel) {
  // The one statistics store of this process, made here and passed down.
  std::unique_ptr<ConversionStats> stats;
  SystemMediaTools tools;
  // Opens the store only when a converting branch asks for it, so listings never do. The context
  // gets a bare pointer; `stats` in this frame stays the owner.
  const auto context = [&] {
    stats = open_stats_store();
    return ConversionContext{stats.get(), cancel, nullptr, tools};
  };
  if (o.show_octopus) {
    print_octopus();
  } else if (o.list_formats) {
    print_octopus(true);
    list_formats();
  } else if (given(o.list_profiles)) {
    print_octopus(true);
    list_profiles(*o.list_profiles);
  } else if (o.interactive) {
    interactive_mode();
  } else if (o.stats) {
    stats = open_stats_store();
    show_stats(stats.get());
  } else if (given(o.batch_json)) {
    print_octopus(true);
    return batch_convert_json(*o.batch_json, context(), batch_settings(o));
  } else if (o.batch && !o.batch->empty()) {
    return run_batch(o, context());
  } else if (given(o.input)) {
    return run_conversion(o, context());
  }
  return 0;
}

}  // namespace

int ostrimo_cli_main(const std::vector<std::string>& args, const std::function<std::string()>& version_details) {
  const CliParse parse = parse_cli_options(args);
  switch (parse.kind) {
    case ParseOutcome::Kind::help:
      fmt::print("{}", parse.text);
      return 0;
    case ParseOutcome::Kind::version:
      fmt::print("{}{}", parse.text, version_details ? version_details() : std::string());
      return 0;
    case ParseOutcome::Kind::usage_error:
      fmt::print(stderr, "{}", parse.text);
      return 2;
    case ParseOutcome::Kind::parsed:
      break;
  }
  // Ctrl+C, a terminate request or a closed terminal cancels the token; the conversion
  // under way passes it on to ffmpeg, which runs apart from the terminal's signals, and
  // waits for it to close its file.
  platform::CancelToken cancel;
  platform::watch_interrupts();
  platform::watch_termination_requests();
  platform::cancel_on_interrupt(&cancel);
  const int status = dispatch(parse.options, cancel);
  // The token is a local, so the handler must let go of it before this function returns, or a late
  // signal would reach a dead object.
  platform::cancel_on_interrupt(nullptr);
  std::fflush(stdout);
  // An interrupt overrides the action's own status, even when dispatch returned 0.
  return cancel.cancelled() ? platform::interrupt_exit_status() : status;
}

}  // namespace ostrimo::cli

// The command line: words (the input cut at NUL bytes) through the option parser.
// Checks: nothing escapes; help and usage texts are the parser's own; an accepted
// command line, written out again in a plain form, parses to the same options.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_options.hpp"
#include "common/number_text.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

using ostrimo::cli::CliOptions;
using ostrimo::cli::ParseOutcome;
using ostrimo::fuzz::check;

void add_value(std::vector<std::string>& words, const char* name, const std::optional<std::string>& value) {
  if (value) words.push_back(std::string("--") + name + "=" + *value);
}

void add_switch(std::vector<std::string>& words, const char* name, bool on) {
  if (on) words.push_back(std::string("--") + name);
}

// The options as one "--name=value" word each and the input after "--".
std::vector<std::string> written_out(const CliOptions& o, const std::optional<std::string>& interval) {
  std::vector<std::string> words;
  add_value(words, "output", o.output);
  add_value(words, "format", o.format);
  add_value(words, "profile", o.profile);
  add_value(words, "start", o.start_time);
  add_value(words, "end", o.end_time);
  add_value(words, "duration", o.duration);
  add_switch(words, "list-formats", o.list_formats);
  add_value(words, "list-profiles", o.list_profiles);
  add_switch(words, "show-octopus", o.show_octopus);
  add_switch(words, "stats", o.stats);
  add_value(words, "batch-json", o.batch_json);
  add_switch(words, "no-stop-on-error", o.no_stop_on_error);
  add_switch(words, "verbose", o.verbose);
  add_switch(words, "interactive", o.interactive);
  add_switch(words, "preview", o.preview);
  add_value(words, "preview-interval", interval);
  // The further values of --batch as words of their own, where none would read as an option.
  if (o.batch && std::none_of(o.batch->begin() + 1, o.batch->end(), [](const std::string& v) { return v.starts_with("-"); })) {
    words.push_back("--batch=" + o.batch->front());
    words.insert(words.end(), o.batch->begin() + 1, o.batch->end());
  }
  if (o.input) {
    words.push_back("--");
    words.push_back(*o.input);
  }
  return words;
}

bool same_options(const CliOptions& a, const CliOptions& b) {
  return a.input == b.input && a.output == b.output && a.format == b.format && a.profile == b.profile &&
         a.start_time == b.start_time && a.end_time == b.end_time && a.duration == b.duration &&
         a.list_formats == b.list_formats && a.list_profiles == b.list_profiles && a.show_octopus == b.show_octopus &&
         a.stats == b.stats && a.batch_json == b.batch_json && a.no_stop_on_error == b.no_stop_on_error &&
         a.verbose == b.verbose && a.interactive == b.interactive && a.preview == b.preview &&
         a.preview_interval == b.preview_interval && (!b.batch || a.batch == b.batch);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> words = ostrimo::fuzz::as_words(ostrimo::fuzz::as_text(data, size));
  const auto parse = ostrimo::cli::parse_cli_options(words);
  const auto& table = ostrimo::cli::cli_option_table();
  switch (parse.kind) {
    case ParseOutcome::Kind::help:
      check(parse.text == ostrimo::cli::help_text(table), "help text differs");
      return 0;
    case ParseOutcome::Kind::version:
      check(parse.text == "Ostrimo 0.1\n", "version text differs", parse.text);
      return 0;
    case ParseOutcome::Kind::usage_error:
      check(parse.text.starts_with(ostrimo::cli::usage_text(table) + "ostrimo: error: ") && parse.text.ends_with("\n"),
            "usage error without the usage line and the program's tag", parse.text);
      return 0;
    case ParseOutcome::Kind::parsed:
      break;
  }
  const CliOptions& options = parse.options;
  check(ostrimo::is_positive_number(options.preview_interval), "accepted a preview interval that is not positive");
  if (options.batch) check(!options.batch->empty(), "--batch accepted without a value");

  // The interval in its shortest form, which reads back to the same number.
  std::optional<std::string> interval;
  if (options.preview_interval != 2.0) interval = ostrimo::number_text(options.preview_interval);
  const auto again = ostrimo::cli::parse_cli_options(written_out(options, interval));
  check(again.kind == ParseOutcome::Kind::parsed, "the written-out command line is refused", again.text);
  check(same_options(options, again.options), "the written-out command line reads differently");
  return 0;
}

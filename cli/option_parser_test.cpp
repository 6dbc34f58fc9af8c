/*
 * These tests hand argument lists to parse_cli_options through one small helper and check the
 * CliParse that comes back. A parsed line is judged by its options, while help, version and usage
 * errors are judged by their kind and text. Together they settle how prefixes resolve, when a
 * dashed word is a value and not an option, which occurrence wins and which error is reported.
 * Messages are matched by their exact words, so rewording one in the parser means changing it here
 * too.
 */
#include "cli/cli_options.hpp"

#include <gtest/gtest.h>

namespace ostrimo::cli {
namespace {

using Kind = ParseOutcome::Kind;

// Lets a test write the arguments as a braced list, with the program name left out.
CliParse parse(std::vector<std::string> args) { return parse_cli_options(args); }

// A prefix is accepted when just one long option starts with it: "--list-f" can only be
// --list-formats, whereas the shorter "--list" is refused in the next test.
TEST(CliOptions, PrefixesAndExactNames) {
  EXPECT_TRUE(parse({"--list-f"}).options.list_formats);
  EXPECT_EQ(parse({"--list-p", "MP4"}).options.list_profiles, "MP4");
  // An exact name wins over being a prefix: --preview also begins --preview-interval, and would be
  // ambiguous if the exact match were not tried first.
  EXPECT_TRUE(parse({"--preview"}).options.preview);
  // One letter past --preview rules out the switch, so only --preview-interval is left to match.
  EXPECT_EQ(parse({"--preview-i", "0.5"}).options.preview_interval, 0.5);
  EXPECT_EQ(parse({"--preview-interval", "1e-3"}).options.preview_interval, 0.001);
  // The name is cut off at the "=" before it is matched, so "--form" resolves as a prefix and
  // "MKV" becomes the value.
  EXPECT_EQ(parse({"--form=MKV"}).options.format, "MKV");
  EXPECT_TRUE(parse({"--no-stop"}).options.no_stop_on_error);
  EXPECT_TRUE(parse({"--show"}).options.show_octopus);
}

// Several rows are about order and range. "abc" is refused although a later "2" would replace it,
// and "x" is refused although --version follows. "-1.5" is taken as a value, so it reaches the
// range check instead of being an unknown option. "1e400" is beyond the largest double and "-0" is
// not above zero, so both fail as not positive, not as invalid numbers.
TEST(CliOptions, UsageErrors) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--list"}, "ambiguous option: --list could match --list-formats, --list-profiles"},
      {{"--st"}, "ambiguous option: --st could match --start, --stats"},
      {{"a.mp4", "b.mp4"}, "unrecognized arguments: b.mp4"},
      {{"--bogus"}, "unrecognized arguments: --bogus"},
      {{"-x"}, "unrecognized arguments: -x"},
      {{"-f"}, "argument -f/--format: expected one argument"},
      {{"-o", "-v"}, "argument -o/--output: expected one argument"},
      {{"--batch"}, "argument --batch: expected at least one argument"},
      {{"--batch", "-f", "MP4"}, "argument --batch: expected at least one argument"},
      {{"--preview-interval", "abc"}, "argument --preview-interval: invalid float value: 'abc'"},
      {{"--preview-interval", "abc", "--preview-interval", "2"}, "argument --preview-interval: invalid float value: 'abc'"},
      {{"--preview-i=x", "--version"}, "argument --preview-interval: invalid float value: 'x'"},
      {{"--preview-interval", "0"}, "argument --preview-interval: must be a positive number, got '0'"},
      {{"--preview-interval", "-1.5"}, "argument --preview-interval: must be a positive number, got '-1.5'"},
      {{"--preview-interval", "1e400"}, "argument --preview-interval: must be a positive number, got '1e400'"},
      {{"--preview-interval=-0", "--preview-interval", "2"},
       "argument --preview-interval: must be a positive number, got '-0'"},
      {{"--verbose=yes"}, "argument -v/--verbose: ignored explicit argument 'yes'"},
  };
  for (const auto& c : cases) {
    const CliParse result = parse(c.args);
    EXPECT_EQ(result.kind, Kind::usage_error) << c.message;
    EXPECT_NE(result.text.find(std::string("ostrimo: error: ") + c.message), std::string::npos) << result.text;
    // With a start position of 0, rfind can only match at the very beginning, so this checks that
    // the usage line comes first.
    EXPECT_EQ(result.text.rfind("usage: ostrimo ", 0), 0u);
  }
}

TEST(CliOptions, BatchTakesEveryWordUpToTheNextOption) {
  // The list stops at -f, and each later word belongs to an option, so no word is left over for
  // the input.
  CliParse result = parse({"--batch", "a.mov", "b.mov", "-f", "MP4", "-p", "Fast H.264"});
  EXPECT_EQ(result.options.batch, (std::vector<std::string>{"a.mov", "b.mov"}));
  EXPECT_FALSE(result.options.input);
  EXPECT_EQ(result.options.profile, "Fast H.264");

  // A word before --batch is still the positional input; the words after it all go to the list.
  result = parse({"in.mov", "--batch", "a.mov", "b.mov"});
  EXPECT_EQ(result.options.input, "in.mov");
  EXPECT_EQ(result.options.batch->size(), 2u);
}

TEST(CliOptions, ValuesAsTypedAndLaterValuesWin) {
  // "-vi" is two switches in one word, and in "-p-x" the rest of the word is the value of -p even
  // though it starts with a dash.
  const CliParse result = parse({"-f", "MP4", "--format", "MKV", "-s", "-5", "-e", "00:00:10", "-d", "",
                                 "-vi", "-p-x", "ü clip.mov"});
  // The options mean something only after a successful parse, so the test stops here otherwise.
  ASSERT_EQ(result.kind, Kind::parsed);
  // -f and --format fill the same value, so the later MKV replaces MP4.
  EXPECT_EQ(result.options.format, "MKV");
  EXPECT_EQ(result.options.start_time, "-5");  // a negative number is a value, not an option
  EXPECT_EQ(result.options.end_time, "00:00:10");
  // An empty argument is a value that was given, which differs from an absent one: an empty
  // optional would not compare equal to "".
  EXPECT_EQ(result.options.duration, "");
  EXPECT_TRUE(result.options.verbose);
  EXPECT_TRUE(result.options.interactive);
  EXPECT_EQ(result.options.profile, "-x");
  EXPECT_EQ(result.options.input, "ü clip.mov");
  // No interval was given, so this is the default.
  EXPECT_EQ(result.options.preview_interval, 2.0);
}

TEST(CliOptions, EverythingAfterTheDoubleDashIsPositional) {
  // Without the "--", the dashed file name has no space and is not a number, so it would be read
  // as an option.
  const CliParse result = parse({"-f", "MP4", "--", "-clip.mov"});
  EXPECT_EQ(result.options.input, "-clip.mov");
}

// A dashed word with a space is a value unless it names one of the options.
TEST(CliOptions, DashedWordsWithASpaceAreValues) {
  // "-fMP4 x" contains a space too, but it starts with the known option -f, so the remainder "MP4
  // x" is its value.
  CliParse result = parse({"-p", "-my profile", "-my clip.mov", "--output=my out.mkv", "-fMP4 x"});
  ASSERT_EQ(result.kind, Kind::parsed) << result.text;
  EXPECT_EQ(result.options.profile, "-my profile");
  EXPECT_EQ(result.options.input, "-my clip.mov");
  EXPECT_EQ(result.options.output, "my out.mkv");
  EXPECT_EQ(result.options.format, "MP4 x");
  // A dashed word with a space does not end the list either, so both names are collected.
  result = parse({"--batch", "-a b.mov", "c.mov"});
  EXPECT_EQ(result.options.batch, (std::vector<std::string>{"-a b.mov", "c.mov"}));
}

TEST(CliOptions, HelpAndVersion) {
  const CliParse version = parse({"--version"});
  EXPECT_EQ(version.kind, Kind::version);
  EXPECT_EQ(version.text, "Ostrimo 0.1\n");
  // Help is the answer even though --bogus, on its own, is a usage error.
  const CliParse help = parse({"-f", "MP4", "-h", "--bogus"});
  EXPECT_EQ(help.kind, Kind::help);
  for (const char* part : {"Ostrimo - Universal Media Converter CLI", "For GUI mode, run without arguments",
                           "Input video file", "--list-profiles FORMAT", "--batch-json FILE",
                           "--preview-interval SECONDS\n"
                           "                        Preview update interval in seconds, a positive number\n"
                           "                        (default: 2.0)\n",
                           "Encoding profile (e.g., 'Balanced H.264')", "Show the Ostrimo mascot"}) {
    // The interval entry is matched with its line breaks and indentation, so this also fixes where
    // the help text wraps.
    EXPECT_NE(help.text.find(part), std::string::npos) << part;
  }
  // Options appear in table order.
  const auto section = help.text.find("\noptions:\n");
  ASSERT_NE(section, std::string::npos);
  // Searching from the options heading on passes over names mentioned earlier in the text.
  auto at = [&](const char* text) { return help.text.find(text, section); };
  EXPECT_LT(at("--output"), at("--format"));
  EXPECT_LT(at("--stats "), at("--batch BATCH"));
  // The space after --preview keeps the search from stopping at --preview-interval.
  EXPECT_LT(at("--preview "), at("--preview-interval SECONDS\n"));
}

}  // namespace
}  // namespace ostrimo::cli

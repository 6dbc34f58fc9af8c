// A small command-line parser driven by a table of options: long options and their
// unambiguous prefixes, short options, switches, options with one value or with one
// or more values, one optional positional argument, generated usage and help.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ostrimo::cli {

enum class Arity { none, one, one_or_more };

// What an option's values must be; checked at each occurrence, in order, so a bad
// value is refused even when a later occurrence would replace it.
enum class ValueKind {
  text,
  positive_number,  // a decimal number above zero and finite (is_positive_number)
};

// One row of the option table: one option, its value and its help.
struct OptionRow {
  const char* long_name;  // without the dashes
  char short_name;        // 0 when none
  const char* dest;       // key of the parsed value
  Arity arity;
  const char* metavar;    // shown for the value; nullptr: dest in capitals
  const char* help;
  ValueKind kind = ValueKind::text;
};

// The option table of a program: its options in help order and the texts around them.
struct OptionTable {
  const char* prog;
  const char* description;
  const char* epilog;
  const char* positional;  // name of the optional positional argument
  const char* positional_help;
  std::vector<OptionRow> options;  // in help order; -h/--help and --version are added
  const char* version;
};

struct ParsedArgs {
  std::map<std::string, std::vector<std::string>> values;  // last occurrence wins
  std::map<std::string, bool> switches;
  std::optional<std::string> positional;

  bool flag(const std::string& dest) const;
  std::optional<std::string> value(const std::string& dest) const;
  std::optional<std::vector<std::string>> values_of(const std::string& dest) const;
};

// What the parse asks of the caller.
struct ParseOutcome {
  enum class Kind { parsed, help, version, usage_error };
  Kind kind = Kind::parsed;
  ParsedArgs args;
  std::string text;  // help or version text for standard output; error text for standard error
};

// Parses the arguments (without the program name). Usage errors give the usage
// line and "{prog}: error: {message}" in `text`.
ParseOutcome parse_arguments(const OptionTable& table, const std::vector<std::string>& args);

std::string usage_text(const OptionTable& table);
std::string help_text(const OptionTable& table);

}  // namespace ostrimo::cli

/*
 * Turns command-line words into switches, option values and one positional, or into ready-made
 * help, version or usage-error text. parse_arguments builds a Parser whose loop advances pos_ and
 * routes each word to add_positional, long_option or short_options; the latter two meet in apply,
 * which collects and checks values. Faulty options throw UsageError, which run catches and
 * renders, while unknown options and surplus words gather in extra_ and are reported only after
 * the loop. Usage and help are built from the same table as the parse.
 */
#include "cli/option_parser.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cstring>
#include <stdexcept>

#include "common/number_text.hpp"

namespace ostrimo::cli {
namespace {

constexpr std::size_t HELP_COLUMN = 24;
constexpr std::size_t LINE_WIDTH = 78;

// Stays inside the parse: run catches it, so callers see a usage_error outcome instead of an
// exception.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// apply recognises this row and VERSION_OPTION by address, not by name, so option lists must point
// at these objects and not at copies.
const OptionRow HELP_OPTION = {"help", 'h', "help", Arity::none, nullptr, "show this help message and exit"};
const OptionRow VERSION_OPTION = {"version", 0, "version", Arity::none, nullptr,
                                  "show program's version number and exit"};

std::vector<const OptionRow*> all_options(const OptionTable& table) {
  std::vector<const OptionRow*> all = {&HELP_OPTION};
  // Bound by reference because the address of a loop copy would dangle. The table must outlive the
  // list.
  for (const auto& option : table.options) all.push_back(&option);
  all.push_back(&VERSION_OPTION);
  return all;
}

std::string metavar_of(const OptionRow& option) {
  if (option.metavar) return option.metavar;
  std::string upper = option.dest;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

std::string value_text(const OptionRow& option) {
  const std::string metavar = metavar_of(option);
  if (option.arity == Arity::one) return " " + metavar;
  // A metavar FILE gives " FILE [FILE ...]".
  if (option.arity == Arity::one_or_more) return fmt::format(" {0} [{0} ...]", metavar);
  return "";
}

// "-o/--output" as error messages name an option.
std::string option_label(const OptionRow& option) {
  std::string label = option.short_name ? fmt::format("-{}/", option.short_name) : "";
  return label + "--" + option.long_name;
}

// Lets a word such as "-5" serve as a value or positional. Only whether it parses matters, so the
// number is dropped.
bool looks_like_negative_number(const std::string& arg) {
  double ignored = 0.0;
  return arg.size() > 1 && arg[0] == '-' && parse_decimal(arg, ignored);
}

// A lone "-" is too short to be an option and counts as a plain word.
bool looks_like_option(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-' && !looks_like_negative_number(arg);
}

// Accepts a unique prefix: if version is the only name starting with "ver", then "ver" finds it.
// No match gives nullptr; several throw.
const OptionRow* find_long(const std::vector<const OptionRow*>& options, const std::string& name) {
  std::vector<const OptionRow*> matches;
  for (const auto* option : options) {
    if (name == option->long_name) return option;  // a full name wins over longer names
    if (std::strncmp(option->long_name, name.c_str(), name.size()) == 0) matches.push_back(option);
  }
  if (matches.size() == 1) return matches[0];
  if (matches.empty()) return nullptr;
  std::string names;
  for (const auto* match : matches) names += fmt::format("{}--{}", names.empty() ? "" : ", ", match->long_name);
  throw UsageError(fmt::format("ambiguous option: --{} could match {}", name, names));
}

const OptionRow* find_short(const std::vector<const OptionRow*>& options, char name) {
  for (const auto* option : options) {
    if (option->short_name == name) return option;
  }
  return nullptr;
}

// Good for a single run: pos_ is not reset and run moves parsed_ out. It keeps references to the
// table and the arguments, so both must outlive it.
class Parser {
 public:
  Parser(const OptionTable& table, const std::vector<std::string>& args)
      : table_(table), options_(all_options(table)), args_(args) {}

  ParseOutcome run() {
    ParseOutcome outcome;
    try {
      while (pos_ < args_.size()) {
        // Help and version return at once, before extra_ is looked at, so an unknown option
        // earlier on the line does not stop them.
        if (auto special = step()) return *special;
      }
      if (!extra_.empty()) throw UsageError("unrecognized arguments: " + join(extra_));
      // Moved only after the checks have passed, so a usage error carries no half-filled
      // arguments.
      outcome.args = std::move(parsed_);
    } catch (const UsageError& error) {
      outcome.kind = ParseOutcome::Kind::usage_error;
      outcome.text = usage_text(table_) + fmt::format("{}: error: {}\n", table_.prog, error.what());
    }
    return outcome;
  }

 private:
  static std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
  }

  // Handles the argument at pos_; gives an outcome when help or version ends parsing.
  std::optional<ParseOutcome> step() {
    // pos_ moves past the word before it is handled, so apply finds the option's first separate
    // value at pos_.
    const std::string arg = args_[pos_++];
    if (only_positionals_ || !is_option_word(arg)) {
      add_positional(arg);
      return std::nullopt;
    }
    // The first "--" is dropped; later words are positionals even with a dash, a second "--"
    // included.
    if (arg == "--") {
      only_positionals_ = true;
      return std::nullopt;
    }
    if (arg.compare(0, 2, "--") == 0) return long_option(arg.substr(2));
    return short_options(arg.substr(1));
  }

  // A word that starts with a dash is an option, unless it is a negative number or
  // holds a space without naming one of ours: "-my clip.mp4" is a file name, while
  // "--output=my clip.mp4" and "-omy clip.mp4" stay options.
  bool is_option_word(const std::string& arg) const {
    if (!looks_like_option(arg)) return false;
    if (arg.find(' ') == std::string::npos) return true;
    // Without an '=' the count is npos - 2, still larger than any word, so substr takes the whole
    // rest. An ambiguous prefix throws from here too.
    if (arg.compare(0, 2, "--") == 0) return find_long(options_, arg.substr(2, arg.find('=') - 2)) != nullptr;
    return find_short(options_, arg[1]) != nullptr;
  }

  void add_positional(const std::string& arg) {
    if (!parsed_.positional) {
      parsed_.positional = arg;
    } else {
      extra_.push_back(arg);
    }
  }

  std::optional<ParseOutcome> long_option(const std::string& body) {
    const auto eq = body.find('=');
    const std::string name = body.substr(0, eq);
    const OptionRow* option = find_long(options_, name);
    if (!option) {
      // The word after an unknown option is not taken as its value; the next step handles it on
      // its own.
      extra_.push_back("--" + body);
      return std::nullopt;
    }
    // Empty for "--name", but an empty string for "--name=", which apply counts as a value given.
    std::optional<std::string> attached;
    if (eq != std::string::npos) attached = body.substr(eq + 1);
    return apply(*option, attached);
  }

  // Letters of switches are applied one by one until a letter that takes a value claims the rest.
  // With v a switch and o taking one value, "-vofile" sets v and gives o "file"; "-o=file" gives
  // the same value.
  std::optional<ParseOutcome> short_options(const std::string& body) {
    for (std::size_t i = 0; i < body.size(); ++i) {
      const OptionRow* option = find_short(options_, body[i]);
      if (!option) {
        // Reports everything from the unknown letter on: "-vxy" with x unknown gives "-xy".
        std::string unknown = "-";
        unknown.append(body, i, std::string::npos);
        extra_.push_back(std::move(unknown));
        return std::nullopt;
      }
      if (option->arity != Arity::none) {
        std::optional<std::string> attached;
        if (i + 1 < body.size()) attached = body.substr(body[i + 1] == '=' ? i + 2 : i + 1);
        return apply(*option, attached);
      }
      if (auto special = apply(*option, std::nullopt)) return special;
    }
    return std::nullopt;
  }

  std::optional<ParseOutcome> apply(const OptionRow& option, const std::optional<std::string>& attached) {
    if (option.arity == Arity::none) {
      if (attached) throw UsageError(fmt::format("argument {}: ignored explicit argument '{}'", option_label(option), *attached));
      if (&option == &HELP_OPTION) return ParseOutcome{ParseOutcome::Kind::help, {}, help_text(table_)};
      if (&option == &VERSION_OPTION) return ParseOutcome{ParseOutcome::Kind::version, {}, std::string(table_.version) + "\n"};
      parsed_.switches[option.dest] = true;
      return std::nullopt;
    }
    std::vector<std::string> values;
    if (attached) values.push_back(*attached);
    const bool many = option.arity == Arity::one_or_more;
    // Takes words up to the next option. For one_or_more, "--in=a b c" gives a, b and c; with a
    // single value the attached a is enough, and b and c are left for later steps.
    while (pos_ < args_.size() && (values.empty() || many) && !only_positionals_ && !is_option_word(args_[pos_])) {
      values.push_back(args_[pos_++]);
    }
    if (values.empty()) {
      throw UsageError(fmt::format("argument {}: expected {}", option_label(option),
                                   many ? "at least one argument" : "one argument"));
    }
    if (option.kind == ValueKind::positive_number) {
      for (const auto& value : values) {
        double number = 0.0;
        if (!parse_decimal(value, number)) {
          throw UsageError(fmt::format("argument {}: invalid float value: '{}'", option_label(option), value));
        }
        if (!is_positive_number(number)) {
          throw UsageError(
              fmt::format("argument {}: must be a positive number, got '{}'", option_label(option), value));
        }
      }
    }
    // Replaces the values of an earlier use: "-o a -o b" keeps only b. The list is not empty here,
    // which is what lets ParsedArgs::value call back().
    parsed_.values[option.dest] = std::move(values);
    return std::nullopt;
  }

  const OptionTable& table_;
  std::vector<const OptionRow*> options_;
  const std::vector<std::string>& args_;
  std::size_t pos_ = 0;
  bool only_positionals_ = false;
  ParsedArgs parsed_;
  std::vector<std::string> extra_;
};

// Word-wraps `text` into lines of at most `width` characters.
std::vector<std::string> wrap(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line, word;
  auto flush_word = [&] {
    // Makes runs of spaces harmless: the second space finds no word to add.
    if (word.empty()) return;
    // The 1 is the joining space. A word that starts a line is kept whole, even when it is longer
    // than the width.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char c : text) {
    if (c == ' ') {
      flush_word();
    } else {
      word += c;
    }
  }
  // The last word has no space after it to trigger this.
  flush_word();
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string help_entry(const std::string& invocation, const std::string& help) {
  std::string out = "  " + invocation;
  // Leaves 78 - 24 = 54 characters for each line of help.
  const auto help_lines = wrap(help, LINE_WIDTH - HELP_COLUMN);
  if (help_lines.empty()) return out + "\n";
  // Keeps at least two spaces before the help: "  -h, --help" is 12 characters and gets 12 spaces,
  // while an invocation of more than 20 characters sends its help to the next line.
  if (out.size() + 2 <= HELP_COLUMN) {
    out.append(HELP_COLUMN - out.size(), ' ');
  } else {
    out += "\n" + std::string(HELP_COLUMN, ' ');
  }
  for (std::size_t i = 0; i < help_lines.size(); ++i) {
    if (i > 0) out += std::string(HELP_COLUMN, ' ');
    out += help_lines[i] + "\n";
  }
  return out;
}

}  // namespace

bool ParsedArgs::flag(const std::string& dest) const {
  const auto it = switches.find(dest);
  return it != switches.end() && it->second;
}

std::optional<std::string> ParsedArgs::value(const std::string& dest) const {
  const auto it = values.find(dest);
  if (it == values.end()) return std::nullopt;
  // Gives the last value when there are several; values_of gives them all.
  return it->second.back();
}

std::optional<std::vector<std::string>> ParsedArgs::values_of(const std::string& dest) const {
  const auto it = values.find(dest);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

ParseOutcome parse_arguments(const OptionTable& table, const std::vector<std::string>& args) {
  return Parser(table, args).run();
}

std::string usage_text(const OptionTable& table) {
  const std::string head = fmt::format("usage: {} ", table.prog);
  std::vector<std::string> parts;
  for (const auto* option : all_options(table)) {
    const std::string name = option->short_name ? fmt::format("-{}", option->short_name)
                                                : fmt::format("--{}", option->long_name);
    parts.push_back(fmt::format("[{}{}]", name, value_text(*option)));
  }
  parts.push_back(fmt::format("[{}]", table.positional));
  std::string out = head, line;
  for (const auto& part : parts) {
    // head.size() counts on each line, as the head itself on the first and as equal indentation on
    // the later ones, so the parts line up below each other.
    if (!line.empty() && head.size() + line.size() + 1 + part.size() > LINE_WIDTH) {
      out += line + "\n" + std::string(head.size(), ' ');
      line.clear();
    }
    line += (line.empty() ? "" : " ") + part;
  }
  return out + line + "\n";
}

std::string help_text(const OptionTable& table) {
  std::string out = usage_text(table);
  out += fmt::format("\n{}\n\npositional arguments:\n", table.description);
  out += help_entry(table.positional, table.positional_help);
  out += "\noptions:\n";
  for (const auto* option : all_options(table)) {
    const std::string value = value_text(*option);
    std::string invocation;
    // The value is shown after both names, as in "-o FILE, --output FILE".
    if (option->short_name) invocation = fmt::format("-{}{}, ", option->short_name, value);
    invocation += fmt::format("--{}{}", option->long_name, value);
    out += help_entry(invocation, option->help);
  }
  out += fmt::format("\n{}\n", table.epilog);
  return out;
}

}  // namespace ostrimo::cli

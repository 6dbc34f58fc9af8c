// Writes the texts that list the program's options, formats and profiles, made at build
// time from the option table and the catalogue so that they never fall out of step:
//   catalogue_pages bash-completion   the bash completion script of ostrimo
//   catalogue_pages formats-table     the Markdown table of formats and profiles
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "catalogue/catalogue.hpp"
#include "cli/cli_options.hpp"

namespace {

using namespace ostrimo;

// A word for bash in single quotes.
std::string quoted(std::string_view text) {
  // A single-quoted bash word cannot hold a single quote, so each one closes the word, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'. Everything else, spaces and dollar
  // signs included, stays literal.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Joins the quoted words with single spaces, ready to stand between the parentheses of a bash
// array. An empty list gives an empty string, and so an empty array.
std::string quoted_list(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& word : words) {
    if (!out.empty()) out += ' ';
    out += quoted(word);
  }
  return out;
}

// Collects the four word lists first, then puts them into a script template in place of its @...@
// marks.
std::string bash_completion() {
  // Listed by hand because the loop below adds only the rows of the option table. Nothing removes
  // duplicates, so a row with one of these names would appear twice.
  std::vector<std::string> options = {"--help", "--version", "-h"};
  for (const auto& row : cli::cli_option_table().options) {
    options.push_back(fmt::format("--{}", row.long_name));
    if (row.short_name) options.push_back(fmt::format("-{}", row.short_name));
  }
  std::vector<std::string> formats;
  std::vector<std::string> all_profiles;
  std::string profile_cases;
  for (const auto& format : FORMATS) {
    formats.emplace_back(format.name);
    std::vector<std::string> profiles;
    for (const auto& profile : format.profiles) profiles.emplace_back(profile.name);
    all_profiles.insert(all_profiles.end(), profiles.begin(), profiles.end());
    // One branch of the script's case on the format given. A format X with profiles A and B c
    // gives: 'X') _ostrimo_words=('A' 'B c') ;; and the quotes make the name match literally, not
    // as a pattern. The closing newline puts the template's catch-all branch on a line of its own.
    profile_cases += fmt::format("    {}) _ostrimo_words=({}) ;;\n", quoted(format.name), quoted_list(profiles));
  }

  // The raw string needs the delimiter bash because the script itself holds a parenthesis followed
  // by a double quote, which would end a plain one. Marks are used instead of fmt fields since the
  // script is full of braces.
  std::string script = R"bash(# bash completion for ostrimo -*- shell-script -*-
# Made at build time from the program's option table and catalogue.

# Adds to COMPREPLY each of _ostrimo_words that begins with the word being completed,
# escaped for the command line (names hold spaces).
_ostrimo_reply_words() {
  local cur=$1 word
  cur=${cur#[\"\']}
  cur=${cur//\\/}
  for word in "${_ostrimo_words[@]}"; do
    [[ $word == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$word")")
  done
}

# The value given to --format/-f earlier on the line, without quotes and escapes.
_ostrimo_format_given() {
  local i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == --format || ${COMP_WORDS[i]} == -f ]]; then
      word=${COMP_WORDS[i + 1]}
      word=${word//\\/}
      word=${word//[\"\']/}
      printf '%s' "$word"
    fi
  done
}

_ostrimo() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local -a _ostrimo_words
  COMPREPLY=()
  case $prev in
    --format | -f | --list-profiles)
      _ostrimo_words=(@FORMATS@)
      _ostrimo_reply_words "$cur"
      return ;;
    --profile | -p)
      case $(_ostrimo_format_given) in
@PROFILE_CASES@    *) _ostrimo_words=(@ALL_PROFILES@) ;;
      esac
      _ostrimo_reply_words "$cur"
      return ;;
    --batch-json)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -X '!*.[jJ][sS][oO][nN]' -- "$cur"; compgen -d -- "$cur")
      return ;;
    --start | -s | --end | -e | --duration | -d | --preview-interval)
      return ;;
  esac
  if [[ $cur == -* ]]; then
    _ostrimo_words=(@OPTIONS@)
    _ostrimo_reply_words "$cur"
    return
  fi
  # Inputs, --output and the files after --batch.
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _ostrimo ostrimo
)bash";
  // Replaces the first occurrence of a mark, and each mark stands once in the template. If a mark
  // is renamed there but not here, find gives npos and replace throws std::out_of_range, so no
  // script with a gap is printed.
  auto put = [&script](std::string_view key, const std::string& value) {
    script.replace(script.find(key), key.size(), value);
  };
  put("@FORMATS@", quoted_list(formats));
  put("@PROFILE_CASES@", profile_cases);
  put("@ALL_PROFILES@", quoted_list(all_profiles));
  put("@OPTIONS@", quoted_list(options));
  return script;
}

// A table cell: a vertical bar would end the cell.
std::string cell(std::string_view text) {
  // Turns a|b into a\|b. Line breaks pass through unchanged, so a text must be a single line or it
  // would end the table row.
  std::string out;
  for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
  return out;
}

// An encoder as a code cell, or a dash for none.
std::string encoder_cell(std::string_view encoder) {
  return encoder.empty() ? std::string("–") : fmt::format("`{}`", cell(encoder));
}

// Gives one row per profile, with the format's name repeated in each, in the order of the
// catalogue. A format without profiles gets no row.
std::string formats_table() {
  std::string table =
      "| Format | Profile | Output | Video encoder | Audio encoder | Description |\n|---|---|---|---|---|---|\n";
  for (const auto& format : FORMATS) {
    for (const auto& profile : format.profiles) {
      const ProfileRecord& record = profile.record;
      table += fmt::format("| {} | {} | {} | {} | {} | {} |\n", cell(format.name), cell(profile.name),
                           cell(output_extension(format, record)), encoder_cell(record.video_codec),
                           encoder_cell(record.audio_codec), cell(record.description));
    }
  }
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  // Any other number of arguments gives the empty string, which matches neither name and so ends
  // in the usage message.
  const std::string_view what = argc == 2 ? argv[1] : "";
  if (what == "bash-completion") {
    // Printed as an argument, not as the format string, since fmt would take the script's braces
    // for fields.
    fmt::print("{}", bash_completion());
  } else if (what == "formats-table") {
    fmt::print("{}", formats_table());
  } else {
    // Goes to stderr, so that output redirected to a file never receives the usage text; the
    // status 2 lets a build step notice the mistake.
    std::fputs("usage: catalogue_pages bash-completion|formats-table\n", stderr);
    return 2;
  }
  return 0;
}

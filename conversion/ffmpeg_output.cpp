/*
 * Reads ffmpeg's output lines and works out why a run failed, or whether a run that ended with
 * status 0 failed all the same. FfmpegReport::note takes the lines one at a time, remembers the
 * telling ones in separate fields and keeps a short tail of the rest without the chatter. The
 * questions are meant for after the last line, because the closing statistics and some write
 * errors come at the very end. failure_reason passes the kept tail to last_error_line, which
 * filters for itself and so also works on raw lines.
 */
#include "conversion/ffmpeg_output.hpp"

#include <algorithm>
#include <cctype>
#include <regex>

#include "conversion/progress.hpp"

namespace ostrimo {
namespace {

// Lines kept for the error line: ffmpeg states a failure in a few lines at most, and the
// noise around them is never kept.
constexpr std::size_t KEPT_LINES = 16;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
// substr stops at the end of the text, so a line shorter than the start compares unequal.
bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

std::string lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values, which bytes outside ASCII, as in file names, can
  // have where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "[libx264 @ 0x55d0c0] height not divisible by 2" without its "[... @ ...] ".
std::string_view without_component(std::string_view line) {
  if (line.empty() || line[0] != '[') return line;
  const auto close = line.find("] ");
  // The bracket must hold " @ ", so "[x] not a component prefix" is left whole.
  if (close == std::string_view::npos || !contains(line.substr(0, close), " @ ")) return line;
  return line.substr(close + 2);
}

// Removing a prefix always shortens the line, so comparing lengths is enough.
bool has_component(std::string_view line) { return without_component(line).size() != line.size(); }

// Lines of ffmpeg's own chatter: headings, the stream listing, closing statistics.
constexpr std::string_view CHATTER_STARTS[] = {
    "Input #", "Output #", "Stream mapping:", "Press [q]", "ffmpeg version", "Conversion failed!",
    "Exiting normally", "video:", "x265 [info]", "encoded ", "Last message repeated",
};

// What encoders say about their settings and, when they close, their statistics.
constexpr std::string_view ENCODER_CHATTER_STARTS[] = {
    "frame I:", "frame P:", "frame B:", "mb I", "mb P", "mb B", "coded y", "i16 v", "i8 v", "i4 v", "i8c dc",
    "Weighted P-Frames", "ref P L", "ref B L", "kb/s:", "8x8 transform", "direct mvs", "consecutive B-frames",
    "final ratefactor", "using SAR", "using cpu capabilities", "profile ", "264 - core", "Qavg:", "v1.",
    "Neither bitrate nor", "encoding as ",
};

bool is_chatter(std::string_view line) {
  // An empty line has no character that is not blank, so the first test is true and line[0] is not
  // read.
  if (line.find_first_not_of(" \t") == std::string_view::npos || line[0] == ' ' || line[0] == '\t') return true;
  if (is_status_line(line)) return true;
  const auto starts_any = [](std::string_view text, const auto& starts) {
    return std::any_of(std::begin(starts), std::end(starts), [&](std::string_view s) { return starts_with(text, s); });
  };
  if (starts_any(line, CHATTER_STARTS)) return true;
  const std::string_view message = without_component(line);
  // These starts count only behind a component prefix, because words such as "profile " could also
  // open an ordinary message. The queue line starts with a number, so it is searched for in the
  // middle.
  return has_component(line) && (starts_any(message, ENCODER_CHATTER_STARTS) || contains(message, "left in the queue"));
}

// Words with which ffmpeg and its libraries state an error.
constexpr std::string_view ERROR_WORDS[] = {
    "error",      "invalid",   "no such",   "not found",    "cannot", "can't",      "could not", "couldn't",
    "failed",     "unknown",   "unsupported", "not supported", "denied", "does not", "no space",  "too large",
    "too many",   "is a directory", "not divisible", "must be", "incorrect", "unable", "refused", "only ",
    "not allowed", "unrecognized", "missing",  "mismatch",
};

bool states_error(std::string_view line) {
  // The words are compared with lowered text, so entries in ERROR_WORDS must be lower case.
  const std::string text = lower(line);
  return std::any_of(std::begin(ERROR_WORDS), std::end(ERROR_WORDS),
                     [&](std::string_view word) { return contains(text, word); });
}

// Lines that say only that something failed, not why.
bool is_generic_failure(std::string_view line) {
  // Compares from the start of the line, so a component prefix has to be taken off before calling.
  return starts_with(line, "Error initializing output stream") || starts_with(line, "Error while opening encoder") ||
         starts_with(line, "Could not write header") || starts_with(line, "av_interleaved_write_frame()");
}

// The closing statistics say 0 kB for every kind of stream.
bool all_sizes_zero(const std::string& statistics) {
  static const std::regex size(R"((video|audio|subtitle):(\d+)kB)");
  int seen = 0;
  for (auto it = std::sregex_iterator(statistics.begin(), statistics.end(), size); it != std::sregex_iterator(); ++it) {
    if ((*it)[2].str() != "0") return false;
    ++seen;
  }
  // A line that lacks one of the three kinds proves nothing and does not count as zero.
  return seen == 3;
}

// A status line with no frame ("frame=    0") or, without a frame count, no media time.
bool status_shows_nothing(const std::string& status) {
  static const std::regex frames(R"(frame=\s*(\d+))");
  std::smatch match;
  if (std::regex_search(status, match, frames)) return match[1].str() == "0";
  const auto reading = read_status_line(status);
  // A status that cannot be read counts as showing nothing.
  return !reading || reading->seconds == 0.0;
}

}  // namespace

bool is_status_line(std::string_view line) {
  if (starts_with(line, "frame=") || starts_with(line, "size=")) return true;
  // Accepts "progress=end": a key of lower-case letters, digits or underscores and no space
  // anywhere in the line.
  const auto equals = line.find('=');
  return equals != std::string_view::npos && equals > 0 && line.find(' ') == std::string_view::npos &&
         std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(equals),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

std::string last_error_line(const std::vector<std::string>& lines) {
  // These views point into the caller's lines; the result is copied before returning.
  std::vector<std::string_view> kept;
  for (const auto& line : lines) {
    if (!is_chatter(line)) kept.emplace_back(line);
  }
  if (kept.empty()) return "";
  // Searching from the back finds the last line with an error word. If none has one, the last line
  // kept is used.
  auto chosen = std::find_if(kept.rbegin(), kept.rend(), states_error);
  if (chosen == kept.rend()) chosen = kept.rbegin();
  if (is_generic_failure(*chosen)) {
    // On a reverse iterator, + 1 moves to the line above. Further generic lines are skipped, and
    // the first other line decides: it is taken if it has a component prefix, otherwise the
    // generic line stays.
    for (auto before = chosen + 1; before != kept.rend(); ++before) {
      if (is_generic_failure(without_component(*before))) continue;
      if (has_component(*before)) chosen = before;
      break;
    }
  }
  return std::string(without_component(*chosen));
}

void FfmpegReport::note(const std::string& line) {
  if (is_status_line(line)) {
    // Lines of "-progress" carry one value each and must not replace the last full status line.
    if (starts_with(line, "frame=") || starts_with(line, "size=")) last_status_ = line;
    return;
  }
  // These checks come before the chatter filter, which would drop the "video:" statistics.
  if (contains(line, NOTHING_ENCODED)) empty_output_line_ = line;
  if (starts_with(line, "video:") && contains(line, "kB audio:")) closing_statistics_ = line;
  // The first write error is kept, as later ones tend to follow from it.
  if (!write_error_ && (starts_with(line, "Error writing trailer") || contains(line, "Error submitting a packet to the muxer"))) {
    write_error_ = std::string(without_component(line));
  }
  if (!closing_error_ && starts_with(line, "Error closing file")) closing_error_ = line;
  if (contains(line, "channel layout")) refused_channel_layout_ = true;
  if (contains(line, "encoder setup failed")) encoder_setup_failed_ = true;
  if (is_chatter(line)) return;
  lines_.push_back(line);
  if (lines_.size() > KEPT_LINES) lines_.pop_front();
}

bool FfmpegReport::nothing_encoded() const {
  // Sizes are rounded to kB, so one small frame also gives 0 everywhere. The status line tells the
  // two apart: "frame=    1" means that something was encoded.
  return closing_statistics_ && all_sizes_zero(*closing_statistics_) && status_shows_nothing(last_status_);
}

std::optional<std::string> FfmpegReport::write_failure() const {
  if (write_error_) return write_error_;
  return closing_error_;
}

std::optional<std::string> FfmpegReport::failure_despite_success() const {
  // A write error explains more than an empty result, so it goes first.
  if (auto failure = write_failure()) return failure;
  if (empty_output_line_) return empty_output_line_;
  if (nothing_encoded()) return std::string(NOTHING_ENCODED);
  return std::nullopt;
}

std::string FfmpegReport::failure_reason() const {
  if (write_error_) return *write_error_;
  // A line "Error closing file" is among the kept lines too, so it can still be chosen here.
  return last_error_line({lines_.begin(), lines_.end()});
}

}  // namespace ostrimo

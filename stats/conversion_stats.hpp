// The history of command-line conversions, its per-profile summary, and the size
// and duration estimates drawn from it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace ostrimo {

// What an output size estimate rests on and how far to trust it.
struct SizeEstimate {
  std::int64_t estimated_bytes = 0;
  double estimated_mb = 0.0;  // estimated_bytes / 1048576, rounded to two decimals
  std::string confidence;     // "none", "low", "medium" or "high"
  std::optional<std::int64_t> sample_count;  // absent when the input is missing
  std::string message;
};

struct DurationEstimate {
  std::int64_t estimated_seconds = 0;
  std::string confidence;
  std::optional<std::int64_t> sample_count;
  std::string message;
};

// The statistics file and the document it holds: {"conversions": [...], "summary":
// {...}} plus whatever other members a file brings along, kept in their order.
//
// Several processes may record into one file: each record takes an advisory lock
// (the file's path plus ".lock"), reads the file again, appends, rebuilds the summary
// and replaces the file atomically, so no process loses another's records. Records
// that could not be saved stay with this process and join the next save, so its own
// estimates always see them.
//
// Reading of a damaged or hand-edited file:
// - not JSON (syntax, bytes that are not UTF-8, NaN or Infinity, a number beyond
//   the double range, nesting deeper than 512 levels), a top level that is not an
//   object, or `conversions` that is not an array: the history is unusable and the
//   store starts empty. The next record first copies the old bytes to the file's
//   path plus ".bak" (unless a .bak exists already, so the first damaged history
//   is never overwritten) and then replaces the file with the new document. A file
//   that cannot be read, or is no regular file, starts empty the same way, with
//   nothing to copy; an empty file too.
// - `summary` that is not an object reads as an empty summary; the next record
//   rebuilds it. A document without `conversions` gets the member at its end.
// - a record that is not an object, lacks `format`, `profile` (texts),
//   `compression_ratio`, `duration`, `input_size` (numbers), or whose `success` is
//   not the boolean true, stays in the history and counts in total_conversions,
//   but never enters the summary.
// - summary entries are used as they stand; a member that is missing or not a
//   number is taken as missing (see the estimates), an entry that is not an object
//   as one without members; a `count` that is not whole is cut toward zero, and
//   results beyond 64 bits are held at the limits.
// Nothing here throws; the store is meant for one thread.
// One summary entry as the statistics report shows it.
struct SummaryLine {
  std::string key;  // "{format}::{profile}", or a hand-edited key as it stands
  // `count` as the file holds it (whole, or not when hand-edited); 0 when missing or
  // not a number, as are the means below.
  std::variant<std::uint64_t, std::int64_t, double> count = std::uint64_t{0};
  double avg_ratio = 0.0;
  double median_ratio = 0.0;
  double avg_duration = 0.0;
};

// What `ostrimo --stats` shows: the number of recorded conversions and the summary
// entries ordered by key, byte by byte (for UTF-8 the order of the characters).
struct StatsReport {
  std::int64_t total_conversions = 0;
  std::vector<SummaryLine> lines;
};

class ConversionStats {
 public:
  // Loads the document from `stats_file`, by default conversion_stats.json in
  // platform::program_files_directory() (beside the running executable when that folder
  // is writable, else the user's data folder). Writes nothing.
  explicit ConversionStats(std::optional<std::string> stats_file = std::nullopt);

  // Records one finished conversion and saves the file (see the class comment). A
  // missing input records nothing. The output is measured with output_size, so an
  // image-sequence pattern counts its numbered files. On a failed save gives the
  // error, its message the system's description (the record stays with the store);
  // prints nothing. A non-finite duration is stored as null.
  Result<void> record_conversion(const std::string& input_file, const std::string& output_file,
                                 const std::string& format_name, const std::string& profile_name,
                                 double duration_seconds, bool success = true);

  // Output size from the median ratio of the summary entry "{format}::{profile}",
  // else from the typical ratio of the format and profile.
  SizeEstimate estimate_output_size(const std::string& input_file, const std::string& format_name,
                                    const std::string& profile_name) const;

  // Duration from the entry's mean duration scaled by the input size, else at least
  // 5 seconds, or one per 10 MiB of input.
  DurationEstimate estimate_duration(const std::string& input_file, const std::string& format_name,
                                     const std::string& profile_name) const;

  // Number of elements of `conversions`, well-formed or not; 0 without the member.
  std::int64_t total_conversions() const;

  // The `summary` object as held, in its order; an empty object when there is none.
  nlohmann::ordered_json summary_stats() const;

  // The store's report (see StatsReport).
  StatsReport report() const;

  // {"total_conversions": n, "summary": {...}, "version": "0.1"}.
  nlohmann::ordered_json export_stats() const;

 private:
  enum class FileState { missing, usable, unusable };
  // Reads the file into `stats`: its document, or a new one when the file is missing
  // or unusable. Gives the file's state and, when unusable, the bytes it holds.
  FileState load_stats(std::string& unusable_bytes);
  // Creates the directories and replaces the file.
  Result<void> save_stats();
  void update_summary();
  static double default_ratio(const std::string& format_name, const std::string& profile_name);

  void append_pending_records();
  Result<void> back_up(const std::string& bytes) const;
  Result<void> reload_and_merge(bool may_write);

  std::string stats_file;
  nlohmann::ordered_json stats;
  // Records of this process that have not reached the file yet, oldest first.
  std::vector<nlohmann::ordered_json> pending_records;
  // The file's bytes while they are known to hold `stats`, so that an unchanged file
  // need not be parsed again.
  std::optional<std::string> known_file_bytes;
};

// A store with the default path for its caller to own and pass on; nullptr in a build
// without the statistics store.
std::unique_ptr<ConversionStats> open_stats_store();

}  // namespace ostrimo

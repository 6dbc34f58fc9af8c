/*
 * Keeps a bounded JSON history of conversions and the summary derived from it. A new record is
 * measured, queued in pending_records, then merged into a freshly read document and written back
 * under a file lock where one can be had. The queue is emptied once the file has been replaced, so
 * a failed save keeps its records for the next attempt. The document in memory and
 * known_file_bytes belong together: the bytes may stay set only while parsing them would give that
 * document. Counts, summary and report are answered from memory without reading the file.
 */
#include "stats/conversion_stats.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "catalogue/output_files.hpp"
#include "common/json_reader.hpp"
#include "common/json_writer.hpp"
#include "common/path_text.hpp"
#include "common/whole_file.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file_lock.hpp"
#include "platform/file_locations.hpp"
#include "platform/local_time.hpp"
#include "stats/existing_size.hpp"
#include "stats/stats_summary.hpp"
#include "platform/utf8_path.hpp"

namespace fs = std::filesystem;

namespace ostrimo {
namespace {

using json = nlohmann::ordered_json;

// Bounds both the history in the file and the queue of records still waiting to be saved.
constexpr std::size_t MAX_RECORDS = 1000;
// Long enough for any other process to finish one record, short enough that a
// stalled one cannot hang a conversion.
constexpr double LOCK_TIMEOUT_SECONDS = 10.0;

json new_document() { return {{"conversions", json::array()}, {"summary", json::object()}}; }

// A missing `conversions` passes because append_pending_records creates it, and `summary` is not
// checked because every record rebuilds it.
bool has_usable_shape(const json& document) {
  if (!document.is_object()) return false;
  const auto conversions = document.find("conversions");
  return conversions == document.end() || conversions->is_array();
}

// Sizes above the signed range are held at 9223372036854775807; a bare cast would turn them
// negative.
std::int64_t as_int64(std::uintmax_t size) {
  return static_cast<std::int64_t>(std::min<std::uintmax_t>(size, std::numeric_limits<std::int64_t>::max()));
}

// The text as valid UTF-8, ill-formed bytes replaced by U+FFFD, so the record in
// memory equals the one that the file will give back.
std::string valid_utf8(const std::string& text) {
  // Pure ASCII needs no repair and skips the JSON round trip. The cast matters where char is
  // signed: a byte such as 0xE9 would otherwise compare as negative.
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      const auto quoted = json(text).dump(-1, ' ', false, json::error_handler_t::replace);
      return json::parse(quoted).get<std::string>();
    }
  }
  return text;
}

struct RecordInput {
  std::string input_file, output_file, format_name, profile_name;
  std::uintmax_t input_size;
  double duration_seconds;
  bool success;
};

// The output is measured once, so size, ratio and extension describe the same moment. 262144 bytes
// from 1048576 give a ratio of 0.25.
json make_record(const RecordInput& in) {
  const std::optional<std::uintmax_t> output = output_size(in.output_file);
  json record;
  record["timestamp"] = platform::iso_text(platform::local_now());
  record["input_size"] = as_int64(in.input_size);
  record["output_size"] = as_int64(output.value_or(0));
  // An empty input would divide by zero, so its ratio is the integer 0; a missing output with a
  // non-empty input gives 0.0 instead.
  if (in.input_size > 0) {
    record["compression_ratio"] = static_cast<double>(output.value_or(0)) / static_cast<double>(in.input_size);
  } else {
    record["compression_ratio"] = 0;
  }
  record["format"] = valid_utf8(in.format_name);
  record["profile"] = valid_utf8(in.profile_name);
  record["duration"] = std::isfinite(in.duration_seconds) ? json(in.duration_seconds) : json(nullptr);
  record["success"] = in.success;
  record["input_ext"] = valid_utf8(to_lower_ascii(inner_extension(in.input_file)));
  record["output_ext"] = output ? valid_utf8(to_lower_ascii(inner_extension(in.output_file))) : "";
  return record;
}

}  // namespace

ConversionStats::ConversionStats(std::optional<std::string> file)
    : stats_file(file ? std::move(*file) : join_path(platform::program_files_directory(), "conversion_stats.json")) {
  // The bytes of a damaged file can be dropped here: the next record reads the file again and
  // makes the backup then.
  std::string ignored;
  load_stats(ignored);
}

ConversionStats::FileState ConversionStats::load_stats(std::string& unusable_bytes) {
  std::string bytes;
  const ReadResult read = read_whole_file(stats_file, bytes);
  // Equal bytes mean `stats` already holds this document, which saves parsing it again.
  if (read == ReadResult::read && known_file_bytes && *known_file_bytes == bytes) return FileState::usable;
  if (read == ReadResult::read) {
    if (auto document = parse_json_text(bytes); document && has_usable_shape(*document)) {
      stats = std::move(document).value();
      known_file_bytes = std::move(bytes);
      return FileState::usable;
    }
  }
  // Forgetting the bytes along with the document keeps a later read from matching them against an
  // empty history.
  stats = new_document();
  known_file_bytes.reset();
  if (read == ReadResult::missing) return FileState::missing;
  unusable_bytes = std::move(bytes);
  return FileState::unusable;
}

Result<void> ConversionStats::save_stats() {
  if (auto made = make_parent_directories(stats_file); !made) return made;
  std::string text = json_text(stats);
  if (auto written = platform::write_file_atomically(stats_file, text); !written) return written;
  // Set after the replacement has succeeded, since the text describes the file from that point on.
  known_file_bytes = std::move(text);
  return {};
}

// Must run after append_pending_records, so that the summary covers the new records and leaves out
// the trimmed ones.
void ConversionStats::update_summary() { stats["summary"] = build_summary(stats["conversions"]); }

void ConversionStats::append_pending_records() {
  json& conversions = stats["conversions"];
  if (!conversions.is_array()) conversions = json::array();
  for (const json& record : pending_records) conversions.push_back(record);
  // Trimming takes the oldest from the front: 50001 records lose the first 49001 and keep 1000.
  if (conversions.size() > MAX_RECORDS) {
    const auto excess = static_cast<std::ptrdiff_t>(conversions.size() - MAX_RECORDS);
    conversions.erase(conversions.begin(), conversions.begin() + excess);
  }
}

Result<void> ConversionStats::back_up(const std::string& bytes) const {
  const std::string backup = stats_file + ".bak";
  std::error_code error;
  if (fs::exists(platform::path_from_utf8(backup), error)) return {};  // the first damaged history is the one kept
  return platform::write_file_atomically(backup, bytes);
}

// Merges in memory even when nothing may be written or the backup fails, so that estimates still
// see the pending records. The backup's error is handed back for the caller to stop the save.
Result<void> ConversionStats::reload_and_merge(bool may_write) {
  std::string unusable_bytes;
  const FileState state = load_stats(unusable_bytes);
  Result<void> backed_up;
  if (state == FileState::unusable && may_write && !unusable_bytes.empty()) backed_up = back_up(unusable_bytes);
  append_pending_records();
  update_summary();
  return backed_up;
}

Result<void> ConversionStats::record_conversion(const std::string& input_file, const std::string& output_file,
                                                const std::string& format_name, const std::string& profile_name,
                                                double duration_seconds, bool success) {
  const std::optional<std::uintmax_t> input_size = existing_size(input_file);
  if (!input_size) return {};
  pending_records.push_back(
      make_record({input_file, output_file, format_name, profile_name, *input_size, duration_seconds, success}));
  // While saves keep failing the queue would grow without end, so the oldest waiting record gives
  // way.
  if (pending_records.size() > MAX_RECORDS) pending_records.erase(pending_records.begin());

  // The lock file lies beside the statistics file, so the directory has to exist before the lock
  // is requested.
  Result<void> saved = make_parent_directories(stats_file);
  std::optional<Result<platform::FileLock>> lock;
  // Without the lock (it cannot be created, or a holder stalls) the record still goes
  // ahead; a place that cannot be written makes the save below fail.
  if (saved) lock.emplace(platform::FileLock::acquire(stats_file + ".lock", LOCK_TIMEOUT_SECONDS));
  const Result<void> backed_up = reload_and_merge(saved.ok());
  // A failed backup skips the save, which leaves the damaged bytes in place instead of overwriting
  // their sole copy.
  if (saved) saved = backed_up;
  if (saved) saved = save_stats();
  if (!saved) {
    // `stats` now holds pending records that the file lacks. With 5 records in the file and 1
    // pending it has 6; if the old bytes still matched at the next record, the 2 then pending
    // would make 8 instead of 7.
    known_file_bytes.reset();
    return saved;
  }
  pending_records.clear();
  return {};
}

std::int64_t ConversionStats::total_conversions() const {
  const auto conversions = stats.find("conversions");
  return conversions != stats.end() && conversions->is_array() ? static_cast<std::int64_t>(conversions->size()) : 0;
}

json ConversionStats::summary_stats() const {
  const auto summary = stats.find("summary");
  return summary != stats.end() && summary->is_object() ? *summary : json::object();
}

namespace {

// A member that is missing or not a number counts as 0.
const json& number_or_zero(const json& entry, const char* name) {
  // Static because the function returns a reference, which must outlive the call; a member found
  // in `entry` is valid as long as `entry` is.
  static const json zero = 0;
  if (!entry.is_object()) return zero;
  const auto member = entry.find(name);
  return member != entry.end() && member->is_number() ? *member : zero;
}

SummaryLine summary_line(const std::string& key, const json& entry) {
  SummaryLine line;
  line.key = key;
  const json& count = number_or_zero(entry, "count");
  // Unsigned is asked first because is_number_integer is true for unsigned values too, and
  // 18446744073709551615 read as signed would become -1.
  if (count.is_number_unsigned()) {
    line.count = count.get<std::uint64_t>();
  } else if (count.is_number_integer()) {
    line.count = count.get<std::int64_t>();
  } else {
    line.count = count.get<double>();
  }
  line.avg_ratio = number_or_zero(entry, "avg_ratio").get<double>();
  line.median_ratio = number_or_zero(entry, "median_ratio").get<double>();
  line.avg_duration = number_or_zero(entry, "avg_duration").get<double>();
  return line;
}

}  // namespace

StatsReport ConversionStats::report() const {
  StatsReport report;
  report.total_conversions = total_conversions();
  // The copy needs a name: items() refers to the object it is called on, and a temporary would be
  // gone before the loop ran.
  const json summary = summary_stats();
  for (const auto& [key, entry] : summary.items()) report.lines.push_back(summary_line(key, entry));
  // Byte order of UTF-8 keys is the order of their character codes.
  std::sort(report.lines.begin(), report.lines.end(),
            [](const SummaryLine& a, const SummaryLine& b) { return a.key < b.key; });
  return report;
}

json ConversionStats::export_stats() const {
  return {{"total_conversions", total_conversions()}, {"summary", summary_stats()}, {"version", "0.1"}};
}

std::unique_ptr<ConversionStats> open_stats_store() {
#if OSTRIMO_WITH_STATS
  return std::make_unique<ConversionStats>();
#else
  return nullptr;
#endif
}

}  // namespace ostrimo

// The statistics file: its bytes through the store's loader, the estimates drawn from
// it, one recorded conversion and a second load of what that saved. Checks: nothing
// escapes; the count and summary are those of the document; a damaged file's bytes
// are kept in the ".bak" copy before the file is replaced; the saved file reads back
// to the same history and summary; the summary is the one rebuilt from the history.
#include <cmath>
#include <cstdint>
#include <string>

#include "common/json_reader.hpp"
#include "common/whole_file.hpp"
#include "fuzz/fuzz_support.hpp"
#include "stats/conversion_stats.hpp"
#include "stats/stats_summary.hpp"

namespace {

using ostrimo::ConversionStats;
using ostrimo::fuzz::check;
using json = nlohmann::ordered_json;

struct Files {
  std::string stats = ostrimo::fuzz::scratch_path("conversion_stats.json");
  std::string input = ostrimo::fuzz::scratch_path("input.mp4");
  std::string output = ostrimo::fuzz::scratch_path("output.mp4");
  Files() {
    ostrimo::fuzz::write_file(input, std::string(4000, 'i'));
    ostrimo::fuzz::write_file(output, std::string(1000, 'o'));
  }
};

// Whether the loader takes the document as a history: an object whose `conversions`,
// when present, is an array.
bool usable(const ostrimo::Result<json>& document) {
  if (!document || !document->is_object()) return false;
  const auto conversions = document->find("conversions");
  return conversions == document->end() || conversions->is_array();
}

void check_estimates(const ConversionStats& stats, const std::string& input, const std::string& format,
                     const std::string& profile) {
  const auto size = stats.estimate_output_size(input, format, profile);
  check(size.confidence == "low" || size.confidence == "medium" || size.confidence == "high",
        "a size estimate of an existing input with an unknown confidence", size.confidence);
  check(std::isfinite(size.estimated_mb), "a size estimate that is not finite");
  const auto duration = stats.estimate_duration(input, format, profile);
  check(duration.confidence == "low" || duration.confidence == "medium" || duration.confidence == "high",
        "a duration estimate of an existing input with an unknown confidence", duration.confidence);
  const auto missing = stats.estimate_output_size(input + ".missing", format, profile);
  check(missing.confidence == "none" && !missing.sample_count, "an estimate for a missing input");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Files files;
  const std::string bytes = ostrimo::fuzz::as_text(data, size);
  ostrimo::fuzz::write_file(files.stats, bytes);
  ostrimo::fuzz::remove_file(files.stats + ".bak");
  const auto document = ostrimo::parse_json_text(bytes);
  const bool is_history = usable(document);

  ConversionStats stats(files.stats);
  std::int64_t total = 0;
  if (is_history && document->contains("conversions")) total = static_cast<std::int64_t>((*document)["conversions"].size());
  check(stats.total_conversions() == total, "the count is not that of the file's history");
  const json exported = stats.export_stats();
  check(exported["total_conversions"] == total, "the export's count differs");
  check(exported["summary"] == stats.summary_stats(), "the export's summary differs");
  check(stats.summary_stats().is_object(), "a summary that is no object");

  // The estimates for the keys the summary names and for one it may lack.
  std::string format = "MP4", profile = "Balanced H.264";
  const json summary = stats.summary_stats();
  if (!summary.empty()) {
    const std::string& key = summary.begin().key();
    const auto split = key.find("::");
    if (split != std::string::npos) {
      format = key.substr(0, split);
      profile = key.substr(split + 2);
    }
  }
  check_estimates(stats, files.input, format, profile);
  check_estimates(stats, files.input, "WebM", "Fast");

  const auto recorded = stats.record_conversion(files.input, files.output, format, profile, 2.5);
  check(recorded.ok(), "recording into a writable folder failed", recorded.ok() ? "" : recorded.error().message);
  std::string backup;
  const auto backup_read = ostrimo::read_whole_file(files.stats + ".bak", backup);
  if (is_history || bytes.empty()) {
    check(backup_read == ostrimo::ReadResult::missing, "a usable history was copied aside");
  } else {
    check(backup_read == ostrimo::ReadResult::read && backup == bytes, "a damaged history was not kept in the copy");
  }
  const std::int64_t expected = std::min<std::int64_t>(total + 1, 1000);
  check(stats.total_conversions() == expected, "the record did not join the history");

  const ConversionStats again(files.stats);
  check(again.total_conversions() == expected, "the saved history reads back with another count");
  check(again.summary_stats() == stats.summary_stats(), "the saved summary reads back differently");
  std::string saved;
  check(ostrimo::read_whole_file(files.stats, saved) == ostrimo::ReadResult::read, "the saved file cannot be read");
  const auto saved_document = ostrimo::parse_json_text(saved);
  check(saved_document && saved_document->is_object(), "the saved file is not a JSON object");
  check(ostrimo::build_summary((*saved_document)["conversions"]) == (*saved_document)["summary"],
        "the saved summary is not the one its history gives");
  return 0;
}

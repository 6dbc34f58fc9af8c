/*
 * Expands the paths of a batch into one flat list in the order given. list_batch_files keeps a
 * path that is no folder and hands a folder to media_files_under, then joins the relative names
 * back onto it. One folder that cannot be read fails the whole call, and the files gathered so far
 * are dropped.
 */
#include "queue/batch_files.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "catalogue/catalogue.hpp"
#include "common/path_text.hpp"
#include "platform/error_text.hpp"
#include "platform/utf8_path.hpp"

namespace ostrimo {
namespace {

namespace fs = std::filesystem;

bool is_hidden(const fs::path& name) { return platform::path_to_utf8(name).starts_with("."); }

// The media files under `folder`, as paths relative to it, sorted.
Result<std::vector<std::string>> media_files_under(const std::string& folder) {
  std::error_code fault;
  const fs::path root = platform::path_from_utf8(folder);
  fs::recursive_directory_iterator walk(root, fs::directory_options::none, fault);
  std::vector<std::string> found;
  for (; !fault && walk != fs::recursive_directory_iterator(); walk.increment(fault)) {
    const fs::directory_entry& entry = *walk;
    std::error_code type_error;
    const bool is_folder = entry.is_directory(type_error);
    if (is_hidden(entry.path().filename())) {
      // Skipping the entry alone would still let the walk descend into the hidden folder.
      if (is_folder) walk.disable_recursion_pending();
      continue;
    }
    if (is_folder) continue;
    const std::string name = platform::path_to_utf8(entry.path().filename());
    if (is_media_name(name)) found.push_back(platform::path_to_utf8(entry.path().lexically_relative(root)));
  }
  if (fault) {
    const std::string reason = fmt::format("Cannot read folder {}: {}", folder, fault.message());
    return failure(Error::of(platform::error_kind(fault), reason));
  }
  // The order of a directory walk is unspecified; sorting makes the list repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

Result<std::vector<ListedFile>> list_batch_files(const std::vector<std::string>& paths) {
  std::vector<ListedFile> files;
  for (const std::string& path : paths) {
    std::error_code status_error;
    // With an error code the call does not throw, and a missing path simply counts as no folder.
    if (!fs::is_directory(platform::path_from_utf8(path), status_error)) {
      files.push_back({path, "", false});
      continue;
    }
    const auto found = media_files_under(path);
    if (!found) return failure(found.error());
    for (const std::string& relative : *found) {
      // For "clips" and "a/b.mp4" below it, found_below is "a".
      files.push_back({join_path(path, normal_path(relative)), directory_of(normal_path(relative)), true});
    }
  }
  return files;
}

}  // namespace ostrimo

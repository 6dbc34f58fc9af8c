// Whole-file writes that never leave a half-written file behind.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace ostrimo::platform {

// Replaces the file at `path` with `content`: writes a temporary file in the same
// directory, checks that every byte was written and renames it over the old file, so
// readers, and the file after a crash, hold either the old or the new content whole,
// never a mix. The new file keeps the old file's permissions (or gets the default
// ones). A symbolic link is followed: the file it leads to is replaced and the link
// stays. The directory must exist. A successful save also removes the temporary files
// that earlier saves of the same file left when their process was killed mid-save
// (once that process is gone and the file is a minute old).
// On failure gives the error (its message is the system's description, naming `path`).
Result<void> write_file_atomically(const std::string& path, std::string_view content);

// Reads the whole file at `path` into `bytes` (appended), open in a way that never
// stands in the way of write_file_atomically replacing it meanwhile (on Windows
// readers must allow the rename). On failure gives the error, its message the
// system's description naming `path`; `bytes` may then hold a part of the file.
Result<void> read_file_shared(const std::string& path, std::string& bytes);

// Renames the file at `from` to `to` unless something exists at `to` already, which
// then stays as it is (a rename over it would replace it). Both in one folder.
// On failure gives the error (its message is the system's description, naming `to`).
Result<void> rename_without_replacing(const std::string& from, const std::string& to);

// Renames the file at `from` to `to`, replacing the file at `to` in one step (readers
// see the old file or the new one). Both in one folder.
// On failure gives the error (its message is the system's description, naming `to`).
Result<void> rename_replacing(const std::string& from, const std::string& to);

}  // namespace ostrimo::platform

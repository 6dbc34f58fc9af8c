// A small, full-able file system for tests of a full disk: a tmpfs mounted in a mount
// namespace of a child process, so nothing outside that process ever sees it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ostrimo::testing {

// Forks; the child enters a mount namespace of its own (and a user namespace when it
// is not root), mounts a tmpfs of `bytes` on `folder` (an existing folder, whose own
// entries are hidden meanwhile) and runs `body`, whose text comes back. Nothing, with
// the reason in `why`, when this system lets no process mount one. `body` runs in the
// child: what it changes in memory is lost; report through the text. Linux only.
std::optional<std::string> on_small_disk(const std::filesystem::path& folder, std::size_t bytes,
                                         const std::function<std::string()>& body, std::string& why);

// Fills the file system that holds `folder` up to its last byte with a file named
// `name` there. Gives false when the file could not be written at all.
bool fill_disk(const std::filesystem::path& folder, const std::string& name = "filler");

}  // namespace ostrimo::testing

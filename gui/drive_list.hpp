// The drive picker's contents as plain values: which drives there are, the picker's
// rows, the row to pre-select and the drive a chosen row names. The picker window
// (file_browser.hpp) only shows them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives.hpp"

namespace ostrimo::gui {

// The drive texts ("C:\") of the machine in ascending letter order: from the drive mask;
// when the mask cannot be had, every letter whose root exists; when that finds none,
// those of C to G whose root exists or is a directory.
std::vector<std::string> find_drives(const platform::DriveSource& drives);

// The name of a drive type code: "Unknown", "Invalid", "Removable", "Fixed", "Network",
// "CD-ROM", "RAM Disk"; "Drive" for any other code or a failed query.
std::string drive_type_name(std::optional<unsigned> code);

// "💾 {drive} - {volume} ({type})", or "💾 {drive} ({type})" without a volume name.
std::string drive_row_text(const std::string& drive, const std::string& volume, const std::string& type_name);

// One picker row per drive, in order, asking the source for each drive's type and
// volume name; a drive whose row cannot be made gets the bare "💾 {drive}".
std::vector<std::string> drive_picker_rows(const std::vector<std::string>& drive_list,
                                           const platform::DriveSource& drives);

// The drive text a picker row names: the part after the "💾" sign, blanks trimmed, up to
// its first blank. Nothing when the row has no such part.
std::optional<std::string> drive_of_row(const std::string& row_text);

// The position of the current folder's drive in the list: the first drive text equal to
// the first three characters of the folder text (case-sensitive); nothing when the text
// is shorter or no drive matches.
std::optional<std::size_t> preselected_drive(const std::string& current_folder,
                                              const std::vector<std::string>& drive_list);

// "Found {count} drive(s)".
std::string drive_count_text(std::size_t count);

// The warning shown when no drive is found.
extern const char* const NO_DRIVES_TITLE;
extern const char* const NO_DRIVES_MESSAGE;

}  // namespace ostrimo::gui

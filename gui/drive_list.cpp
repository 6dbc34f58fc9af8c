/*
 * Turns what a drive source reports into the texts the picker shows, and reads a chosen row back
 * into a drive root. The functions keep no state: a root such as "C:\" comes out of the search,
 * goes into a row, and is cut out of that row again when the user picks it. Building and reading a
 * row rely on the same sign and blanks, so the two must change together.
 */
#include "gui/drive_list.hpp"

#include "common/number_text.hpp"

namespace ostrimo::gui {
namespace {

std::string root_of(char letter) { return std::string(1, letter) + ":\\"; }

// Compares with the ASCII blanks only, so no byte of a multi-byte UTF-8 character matches, and
// negative char values need no cast as they would for std::isspace.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

const char* const NO_DRIVES_TITLE = "No Drives Found";
const char* const NO_DRIVES_MESSAGE =
    "Could not detect any drives. This might be a permissions issue.\n\n"
    "Try typing the drive path directly in the path bar (e.g., E:\\)";

std::vector<std::string> find_drives(const platform::DriveSource& drives) {
  std::vector<std::string> found;
  // A mask of 0 still counts as an answer: it skips the scan of A to Z and goes on to the C to G
  // check below.
  if (const std::optional<std::uint32_t> mask = drives.logical_drives()) {
    for (int bit = 0; bit < 26; ++bit) {
      // Bit 0 is A, so a mask of binary 1101 gives A, C and D. Bits 26 and up are not looked at.
      if (*mask & (std::uint32_t{1} << bit)) found.push_back(root_of(static_cast<char>('A' + bit)));
    }
  } else {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      if (drives.root_exists(root_of(letter))) found.push_back(root_of(letter));
    }
  }
  if (!found.empty()) return found;
  for (const char letter : {'C', 'D', 'E', 'F', 'G'}) {
    const std::string root = root_of(letter);
    if (drives.root_exists(root) || drives.root_is_directory(root)) found.push_back(root);
  }
  return found;
}

std::string drive_type_name(std::optional<unsigned> code) {
  static const char* const NAMES[] = {"Unknown", "Invalid", "Removable", "Fixed", "Network", "CD-ROM", "RAM Disk"};
  if (!code || *code >= std::size(NAMES)) return "Drive";
  return NAMES[*code];
}

std::string drive_row_text(const std::string& drive, const std::string& volume, const std::string& type_name) {
  if (volume.empty()) return "💾 " + drive + " (" + type_name + ")";
  return "💾 " + drive + " - " + volume + " (" + type_name + ")";
}

std::vector<std::string> drive_picker_rows(const std::vector<std::string>& drive_list,
                                           const platform::DriveSource& drives) {
  std::vector<std::string> rows;
  rows.reserve(drive_list.size());
  for (const std::string& drive : drive_list) {
    const auto volume = drives.volume_name(drive);
    // No value means the query failed, and the type is then not asked for. An empty name is a
    // valid answer and still gets a type.
    if (!volume) {
      rows.push_back("💾 " + drive);
      continue;
    }
    rows.push_back(drive_row_text(drive, *volume, drive_type_name(drives.drive_type(drive))));
  }
  return rows;
}

std::optional<std::string> drive_of_row(const std::string& row_text) {
  const std::string sign = "💾";
  const auto at = row_text.find(sign);
  if (at == std::string::npos) return std::nullopt;
  std::size_t start = at + sign.size();
  while (start < row_text.size() && is_blank(row_text[start])) ++start;
  std::size_t end = start;
  while (end < row_text.size() && !is_blank(row_text[end])) ++end;
  if (end == start) return std::nullopt;
  return row_text.substr(start, end - start);
}

std::optional<std::size_t> preselected_drive(const std::string& current_folder,
                                              const std::vector<std::string>& drive_list) {
  if (current_folder.size() < 3) return std::nullopt;
  const std::string start = current_folder.substr(0, 3);
  for (std::size_t i = 0; i < drive_list.size(); ++i) {
    if (drive_list[i] == start) return i;
  }
  return std::nullopt;
}

std::string drive_count_text(std::size_t count) {
  return "Found " + integer_text(static_cast<std::int64_t>(count)) + " drive(s)";
}

}  // namespace ostrimo::gui

/*
 * Prints the catalogue's formats, the profiles of one format and a notice for the interactive mode
 * to standard output. Both listings read FORMATS directly, and list_profiles returns nothing, so
 * its caller cannot tell an unknown name from a known one.
 */
#include "cli/listings.hpp"

#include <fmt/core.h>

#include "catalogue/catalogue.hpp"
#include "cli/banners.hpp"

namespace ostrimo::cli {

void list_formats() {
  fmt::print("\n[*] Available Output Formats:\n\n");
  for (const auto& format : FORMATS) {
    // The widths are minimums: a name longer than 20 characters is not cut but pushes the rest of
    // its row to the right.
    fmt::print("  * {:20} {:10} ({} profiles)\n", format.name, format.extension, format.profiles.size());
  }
  fmt::print("\n");
}

void list_profiles(const std::string& format_name) {
  const FormatEntry* format = FORMATS.find(format_name);
  if (!format) {
    fmt::print("[X] Error: Unknown format '{}'\n", format_name);
    fmt::print("[!] Use --list-formats to see all available formats\n");
    return;
  }
  fmt::print("\n[*] Profiles for {}:\n\n", format_name);
  for (const auto& profile : format->profiles) {
    const std::string_view description = profile.record.description;
    fmt::print("  * {:25} - {}\n", profile.name, description.empty() ? "No description" : description);
  }
  fmt::print("\n");
}

void interactive_mode() {
  print_octopus();
  fmt::print("[*] Interactive Mode\n\n");
  fmt::print("This mode is coming soon! For now, use:\n");
  fmt::print("  ostrimo          # Launch GUI\n");
  fmt::print("  ostrimo --help      # See CLI options\n\n");
}

}  // namespace ostrimo::cli

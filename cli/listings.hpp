// The format and profile listings and the interactive-mode placeholder.
#pragma once

#include <string>

namespace ostrimo::cli {

// Prints every catalogue format with its extension and profile count.
void list_formats();

// Prints the profiles of one format, or an error when the name is not a format.
void list_profiles(const std::string& format_name);

// Prints the placeholder of the interactive mode.
void interactive_mode();

}  // namespace ostrimo::cli

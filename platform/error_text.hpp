// The system's description of an error number, safe from any thread.
#pragma once

#include <string>

namespace ostrimo::platform {

// "No such file or directory" for ENOENT; "Unknown error N" for numbers the system
// does not name.
std::string error_text(int error_number);

// "{error_text}: {subject}", as file errors name their file.
std::string error_text(int error_number, const std::string& subject);

}  // namespace ostrimo::platform

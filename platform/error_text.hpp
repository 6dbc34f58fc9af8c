// The system's description of an error number, safe from any thread.
#pragma once

#include <string>
#include <system_error>

#include "base/error.hpp"

namespace ostrimo::platform {

// "No such file or directory" for ENOENT; "Unknown error N" for numbers the system
// does not name.
std::string error_text(int error_number);

// "{error_text}: {subject}", as file errors name their file.
std::string error_text(int error_number, const std::string& subject);

// The kind of Error for a failed call: not_found for a missing file, folder or
// program, permission when the system refused access, other for the rest.
Error::Kind error_kind(int error_number);
Error::Kind error_kind(const std::error_code& code);

// A failed call as an Error: not_found for a missing file, folder or program,
// permission when the system refused access, other for the rest; the message is
// error_text's, naming `subject` when one is given.
Error system_error(int error_number);
Error system_error(int error_number, const std::string& subject);
// The same for a standard library error code: "{code's message}: {subject}".
Error system_error(const std::error_code& code, const std::string& subject);

}  // namespace ostrimo::platform

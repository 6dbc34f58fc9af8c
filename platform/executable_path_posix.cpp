#include "platform/file_locations.hpp"

namespace ostrimo::platform {

// No portable way to ask: callers fall back to the working folder.
std::string executable_path() { return std::string(); }

}  // namespace ostrimo::platform

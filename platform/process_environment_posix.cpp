#include "platform/process_environment.hpp"

#include <stdlib.h>
#include <unistd.h>

namespace ostrimo::platform {

long current_process_id() { return static_cast<long>(::getpid()); }

void set_environment_variable(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

char search_path_separator() { return ':'; }

const char* executable_suffix() { return ""; }

}  // namespace ostrimo::platform

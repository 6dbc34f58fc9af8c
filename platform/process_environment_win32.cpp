#include "platform/process_environment.hpp"

#include <windows.h>

#include <cstdlib>

#include "platform/win32_text.hpp"

namespace ostrimo::platform {

long current_process_id() { return static_cast<long>(GetCurrentProcessId()); }

void set_environment_variable(const std::string& name, const std::string& value) {
  const std::wstring wide_name = win32::wide(name);
  const std::wstring wide_value = win32::wide(value);
  // Both the system's copy, which children inherit, and the C runtime's, which getenv reads.
  SetEnvironmentVariableW(wide_name.c_str(), value.empty() ? nullptr : wide_value.c_str());
  _wputenv_s(wide_name.c_str(), wide_value.c_str());
}

char search_path_separator() { return ';'; }

bool program_on_search_path(const std::string& name) {
  const std::wstring wide_name = win32::wide(name);
  wchar_t found[MAX_PATH];
  // The folders of PATH only (no application or system folder first), as the program
  // itself is looked for when a child starts.
  const std::wstring path = win32::environment(L"PATH");
  return SearchPathW(path.c_str(), wide_name.c_str(), L".exe", MAX_PATH, found, nullptr) > 0;
}

const char* executable_suffix() { return ".exe"; }

}  // namespace ostrimo::platform

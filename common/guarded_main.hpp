// The last line of defence of each program's main.
#pragma once

#include <functional>

namespace ostrimo {

// Sets up the standard streams (platform::use_binary_standard_streams), runs a
// program's body and gives its status. An exception that escapes the body (a
// full disk under redirected output, exhausted memory) ends the program with one line
// "{program}: error: {what}" on standard error and status 1 instead of an abort; child
// processes are waited for while the stack unwinds.
int guarded_main(const char* program, const std::function<int()>& body);

}  // namespace ostrimo

#include "common/guarded_main.hpp"

#include <cstdio>
#include <exception>

#include "platform/terminal.hpp"

namespace ostrimo {

int guarded_main(const char* program, const std::function<int()>& body) {
  platform::use_binary_standard_streams();
  try {
    return body();
  } catch (const std::exception& error) {
    // stdio, not fmt: the report itself must not throw when standard error fails too.
    std::fprintf(stderr, "%s: error: %s\n", program, error.what());
  } catch (...) {
    std::fprintf(stderr, "%s: error: unexpected failure\n", program);
  }
  return 1;
}

}  // namespace ostrimo

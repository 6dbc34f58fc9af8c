#include <fmt/core.h>

#include "gui/ostrimo.hpp"

namespace ostrimo::gui {

int start_gui() {
  fmt::print("The desktop window is not part of this build yet; run with --help for the command line.\n");
  return 1;
}

}  // namespace ostrimo::gui

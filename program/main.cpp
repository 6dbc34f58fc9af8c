// Entry of the ostrimo executable: no arguments opens the window, any argument
// runs the command line.
#include <string>
#include <vector>

#include "cli/ostrimo_cli.hpp"
#include "common/guarded_main.hpp"
#include "gui/ostrimo.hpp"

int main(int argc, char** argv) {
  return ostrimo::guarded_main("ostrimo", [&] {
    if (argc <= 1) return ostrimo::gui::start_gui();
    return ostrimo::cli::ostrimo_cli_main(std::vector<std::string>(argv + 1, argv + argc),
                                          ostrimo::gui::window_version_details);
  });
}

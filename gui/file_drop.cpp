#include "gui/file_drop.hpp"

namespace ostrimo::gui {

bool accept_file_drops(tk::TkSession& tk, const std::string& widget,
                       std::function<void(const std::vector<std::string>&)> on_drop) {
  if (!tk.call({"package", "require", "tkdnd"}).ok) return false;
  tk.define_command(FILES_DROPPED_COMMAND, [&tk, on_drop = std::move(on_drop)](const tk::Words& args) {
    if (args.size() != 1) return;
    // The paths come as one Tcl list; Tcl itself splits it.
    const int count = std::stoi(tk.must({"llength", args[0]}));
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) paths.push_back(tk.must({"lindex", args[0], std::to_string(i)}));
    on_drop(paths);
  });
  // Each binding's result is the action the drag source is told of.
  tk.must({"bind", widget, "<<DropEnter>>", "list copy"});
  tk.must({"bind", widget, "<<DropPosition>>", "list copy"});
  tk.must({"bind", widget, "<<Drop:DND_Files>>", std::string(FILES_DROPPED_COMMAND) + " %D; list copy"});
  // Registering makes the window exist on the display at once; done from the event loop,
  // the window is first laid out as it would be without drops.
  tk.must({"after", "idle", tk.must({"list", "tkdnd::drop_target", "register", widget, "DND_Files"})});
  return true;
}

}  // namespace ostrimo::gui

#include "gui/file_drop.hpp"

#include "gui/tk/tk_library.hpp"

namespace ostrimo::gui {
namespace {

// The Tcl command, run from the event loop, that makes the widgets drop targets.
constexpr const char* REGISTER_DROP_TARGETS_COMMAND = "ostrimo_register_drop_targets";

// Registers `widget` and every widget inside it, each with its own bindings: tkdnd offers
// a drop to the widget under the pointer alone, refuses it unless that widget is itself
// a target, and runs only that widget's own bindings (not its binding tags').
void register_drop_tree(tk::TkSession& tk, const std::string& widget) {
  // Each binding's result is the action the drag source is told of.
  tk.must({"bind", widget, "<<DropEnter>>", "list copy"});
  tk.must({"bind", widget, "<<DropPosition>>", "list copy"});
  tk.must({"bind", widget, "<<Drop:DND_Files>>", std::string(FILES_DROPPED_COMMAND) + " %D; list copy"});
  tk.must({"tkdnd::drop_target", "register", widget, "DND_Files"});
  const std::string children = tk.must({"winfo", "children", widget});
  const int count = std::stoi(tk.must({"llength", children}));
  for (int i = 0; i < count; ++i) {
    const std::string child = tk.must({"lindex", children, std::to_string(i)});
    // Dialogs and other top-level windows take no drops.
    if (tk.must({"winfo", "toplevel", child}) == tk.must({"winfo", "toplevel", widget})) register_drop_tree(tk, child);
  }
}

}  // namespace

std::string file_drop_support_text() {
  const auto version = tk::installed_tcl_package("ostrimo", "tkdnd");
  return version ? "File drops: tkdnd " + *version
                 : std::string("File drops: not available (Tk's tkdnd extension is not installed)");
}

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
  // Registering makes the window exist on the display at once; done from the event loop,
  // the window is first laid out as it would be without drops.
  tk.define_command(REGISTER_DROP_TARGETS_COMMAND, [&tk, widget] { register_drop_tree(tk, widget); });
  tk.must({"after", "idle", REGISTER_DROP_TARGETS_COMMAND});
  return true;
}

}  // namespace ostrimo::gui

#include "gui/file_drop.hpp"

#include "gui/tk/tk_library.hpp"
#include "platform/window_file_drop.hpp"

namespace ostrimo::gui {
namespace {

// The Tcl command, run from the event loop and when a widget appears on the screen,
// that makes widgets drop targets.
constexpr const char* REGISTER_DROP_TARGETS_COMMAND = "ostrimo_register_drop_targets";

// Makes `widget` a drop target, unless it is one: tkdnd offers a drop to the nearest
// target among the widget under the pointer and its parents (the top-level window not
// among them), and runs only that widget's own bindings (not its binding tags').
void register_drop_target(tk::TkSession& tk, const std::string& widget) {
  if (!tk.must({"bind", widget, "<<Drop:DND_Files>>"}).empty()) return;
  // Each binding's result is the action the drag source is told of.
  tk.must({"bind", widget, "<<DropEnter>>", "list copy"});
  tk.must({"bind", widget, "<<DropPosition>>", "list copy"});
  tk.must({"bind", widget, "<<Drop:DND_Files>>", std::string(FILES_DROPPED_COMMAND) + " %D; list copy"});
  tk.must({"tkdnd::drop_target", "register", widget, "DND_Files"});
}

// `widget` and every widget inside it that belongs to the same top-level window:
// dialogs and other top-level windows take no drops.
void register_drop_tree(tk::TkSession& tk, const std::string& widget) {
  register_drop_target(tk, widget);
  const std::string toplevel = tk.must({"winfo", "toplevel", widget});
  const std::string children = tk.must({"winfo", "children", widget});
  const int count = std::stoi(tk.must({"llength", children}));
  for (int i = 0; i < count; ++i) {
    const std::string child = tk.must({"lindex", children, std::to_string(i)});
    if (tk.must({"winfo", "toplevel", child}) == toplevel) register_drop_tree(tk, child);
  }
}

// Every widget of `toplevel` has the top-level window among its binding tags, so a
// binding there sees each widget that appears on the screen, now or made later.
void on_every_map(tk::TkSession& tk, const std::string& toplevel) {
  tk.must({"bind", toplevel, "<Map>", std::string("+") + REGISTER_DROP_TARGETS_COMMAND + " %W"});
}

// Drops through tkdnd (X11): every widget of the window is a target, those present
// once the event loop runs and those shown later.
bool accept_tkdnd_drops(tk::TkSession& tk, const std::string& toplevel, const platform::FileDropHandler& on_drop) {
  if (!tk.call({"package", "require", "tkdnd"}).ok) return false;
  tk.define_command(FILES_DROPPED_COMMAND, [&tk, on_drop](const tk::Words& args) {
    if (args.size() != 1) return;
    // The paths come as one Tcl list; Tcl itself splits it.
    const int count = std::stoi(tk.must({"llength", args[0]}));
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) paths.push_back(tk.must({"lindex", args[0], std::to_string(i)}));
    on_drop(paths);
  });
  tk.define_command(REGISTER_DROP_TARGETS_COMMAND, [&tk, toplevel](const tk::Words& args) {
    if (args.empty()) return register_drop_tree(tk, toplevel);
    const std::string& widget = args[0];
    if (tk.must({"winfo", "exists", widget}) == "1" && tk.must({"winfo", "toplevel", widget}) == toplevel) {
      register_drop_target(tk, widget);
    }
  });
  // Registering makes the window exist on the display at once; done from the event loop,
  // the window is first laid out as it would be without drops.
  tk.must({"after", "idle", REGISTER_DROP_TARGETS_COMMAND});
  on_every_map(tk, toplevel);
  return true;
}

// Drops handed over by the window system (Windows): the system's top-level window that
// holds `toplevel` takes them, once it is on the screen. Tk makes that window anew when
// some settings of the top-level window change, so each time it is shown it is asked
// again (a window that takes drops already only gets the handler anew).
bool accept_native_drops(tk::TkSession& tk, const std::string& toplevel, const platform::FileDropHandler& on_drop) {
  tk.define_command(REGISTER_DROP_TARGETS_COMMAND, [&tk, toplevel, on_drop](const tk::Words& args) {
    if (!args.empty() && args[0] != toplevel) return;
    if (tk.must({"winfo", "ismapped", toplevel}) != "1") return;
    const std::string frame = tk.must({"wm", "frame", toplevel});
    platform::accept_native_file_drops(std::stoull(frame, nullptr, 16), on_drop);
  });
  tk.must({"after", "idle", REGISTER_DROP_TARGETS_COMMAND});
  on_every_map(tk, toplevel);
  return true;
}

}  // namespace

std::string file_drop_support_text() {
  if (platform::native_file_drops_available()) return "File drops: Windows' own (from Explorer)";
  const auto version = tk::installed_tcl_package("ostrimo", "tkdnd");
  return version ? "File drops: tkdnd " + *version
                 : std::string("File drops: not available (Tk's tkdnd extension is not installed)");
}

bool accept_file_drops(tk::TkSession& tk, const std::string& toplevel,
                       std::function<void(const std::vector<std::string>&)> on_drop) {
  if (platform::native_file_drops_available()) return accept_native_drops(tk, toplevel, on_drop);
  return accept_tkdnd_drops(tk, toplevel, on_drop);
}

}  // namespace ostrimo::gui

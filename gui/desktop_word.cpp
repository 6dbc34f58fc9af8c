#include "gui/desktop_word.hpp"

#include "platform/child_process.hpp"
#include "platform/process_environment.hpp"
#include "platform/window_attention.hpp"

namespace ostrimo::gui {
namespace {

// The Tcl command the window's focus runs to take the urgency hint away.
constexpr const char* ATTENTION_SEEN_COMMAND = "ostrimo_attention_seen";

void mark_main_window(tk::TkSession& tk, bool wanted) {
  const auto id = tk.call({"winfo", "id", "."});
  if (!id.ok) return;
  platform::mark_window_wanting_attention(tk.native_display(), std::stoull(id.text, nullptr, 16), wanted);
}

void notify_desktop(const std::string& text) {
  if (!platform::program_on_search_path(NOTIFY_PROGRAM)) return;
  platform::ChildOptions options;
  options.stdout_mode = platform::Stream::discard;
  options.stderr_mode = platform::Stream::discard;
  options.null_stdin = true;
  options.time_limit_seconds = 2.0;
  platform::run({NOTIFY_PROGRAM, "Ostrimo", text}, options);
}

}  // namespace

void announce_in_background(tk::TkSession& tk, const std::string& text) {
  if (!tk.call({"focus"}).text.empty()) return;
  notify_desktop(text);
  mark_main_window(tk, true);
  // Any widget of the window that gets the focus takes the hint away (it sees "." among
  // its binding tags); the binding is added once.
  if (tk.must({"bind", ".", "<FocusIn>"}).find(ATTENTION_SEEN_COMMAND) == std::string::npos) {
    tk.define_command(ATTENTION_SEEN_COMMAND, [&tk] { mark_main_window(tk, false); });
    tk.must({"bind", ".", "<FocusIn>", std::string("+") + ATTENTION_SEEN_COMMAND});
  }
}

}  // namespace ostrimo::gui

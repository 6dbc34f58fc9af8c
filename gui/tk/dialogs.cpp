/*
 * Shows modal questions by sending Tcl commands through a TkSession and turning the text that
 * comes back into C++ values. Message boxes, the button choice and the file dialog are single Tk
 * commands that return once the user has answered. The text prompt is built here widget by widget,
 * and its answer travels through a global Tcl variable and two temporary Tcl commands. A dialog
 * that Tk fails to show counts as one closed without an answer, while a failure in the preparing
 * steps throws from must.
 */
#include "gui/tk/dialogs.hpp"

#include <cstdlib>

#include "gui/tk/tk_session.hpp"

namespace ostrimo::gui::tk {
namespace {

constexpr const char* PROMPT = ".ostrimo_prompt";
constexpr const char* CHOICE = ".ostrimo_choice";
// A global Tcl variable tied to the entry field, so the typed text can be read without asking the
// widget.
constexpr const char* PROMPT_TEXT = "::ostrimo_prompt_text";

class TkDialogs final : public Dialogs {
 public:
  explicit TkDialogs(TkSession& tk) : tk_(tk) {}

  void show_error(const std::string& title, const std::string& message) override {
    message_box(title, message, "error", "ok");
  }
  void show_info(const std::string& title, const std::string& message) override {
    message_box(title, message, "info", "ok");
  }
  void show_warning(const std::string& title, const std::string& message) override {
    message_box(title, message, "warning", "ok");
  }
  // Every question of the window is about replacing, deleting or stopping something:
  // Return on its own answers No.
  bool ask_yes_no(const std::string& title, const std::string& question) override {
    // Anything but the exact text "yes" is a No, including the empty text message_box gives when
    // the call fails.
    return message_box(title, question, "question", "yesno", "no") == "yes";
  }
  std::optional<std::string> ask_text(const std::string& title, const std::string& label) override;
  // Tk's own tk_dialog, each button text one word of the call.
  std::optional<std::size_t> choose(const std::string& title, const std::string& message,
                                    const std::vector<std::string>& buttons) override {
    // Tk refuses to create a second window under a path already in use, so a leftover one goes
    // first.
    if (tk_.must({"winfo", "exists", CHOICE}) == "1") tk_.must({"destroy", CHOICE});
    // The number is the position of the default button, counted from 0: with three buttons it is
    // 2, the last one.
    Words words{"tk_dialog", CHOICE, title, message, "questhead", std::to_string(buttons.size() - 1)};
    words.insert(words.end(), buttons.begin(), buttons.end());
    const TclResult answer = tk_.call(words);
    if (!answer.ok) return std::nullopt;
    const int index = std::atoi(answer.text.c_str());
    // tk_dialog reports -1 when its window was destroyed without a choice. With three buttons 0 to
    // 2 pass, while -1 and 3 give nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= buttons.size()) return std::nullopt;
    return static_cast<std::size_t>(index);
  }
  std::string choose_file_to_open(const std::string& initial_dir, const std::vector<FileType>& types) override;

 private:
  std::string message_box(const std::string& title, const std::string& message, const char* icon,
                          const char* type, const char* default_answer = "ok") {
    // The title and message are separate words, so brackets or dollar signs in them reach Tk as
    // plain text. The default button must be one that the box type has, which is why "yesno" comes
    // with "no".
    TclResult answer = tk_.call({"tk_messageBox", "-parent", ".", "-title", title, "-message", message,
                                 "-icon", icon, "-type", type, "-default", default_answer});
    return answer.ok ? answer.text : std::string();
  }

  TkSession& tk_;
};

// Builds the window, then waits in a nested event loop until it is destroyed. OK, Cancel, Return,
// Escape and the window's close button all end that wait by destroying the window; only the OK
// command fills in the answer first. OK on an empty field therefore returns an empty text, and a
// cancelled prompt returns nothing.
std::optional<std::string> TkDialogs::ask_text(const std::string& title, const std::string& label) {
  const std::string p = PROMPT;
  if (tk_.must({"winfo", "exists", p}) == "1") tk_.must({"destroy", p});
  std::optional<std::string> answer;
  // The lambda captures locals by reference, which holds because ask_text stays on the stack in
  // tkwait while the command can run.
  tk_.define_command("ostrimo_prompt_ok", [&] {
    answer = tk_.read_var(PROMPT_TEXT);
    tk_.must({"destroy", p});
  });
  tk_.define_command("ostrimo_prompt_cancel", [&] { tk_.must({"destroy", p}); });
  // The variable outlives the window, so without this the new prompt would open with the text
  // typed last time.
  tk_.set_var(PROMPT_TEXT, "");

  tk_.must({"toplevel", p});
  tk_.must({"wm", "title", p, title});
  tk_.must({"wm", "transient", p, "."});
  tk_.must({"wm", "resizable", p, "0", "0"});
  // Closing through the window manager takes the same path as the Cancel button.
  tk_.must({"wm", "protocol", p, "WM_DELETE_WINDOW", "ostrimo_prompt_cancel"});
  tk_.must({"label", p + ".label", "-text", label});
  tk_.must({"pack", p + ".label", "-anchor", "w", "-padx", "10", "-pady", "10 5"});
  tk_.must({"entry", p + ".entry", "-textvariable", PROMPT_TEXT, "-width", "36"});
  tk_.must({"pack", p + ".entry", "-fill", "x", "-padx", "10"});
  tk_.must({"frame", p + ".buttons"});
  tk_.must({"pack", p + ".buttons", "-pady", "10"});
  tk_.must({"ttk::button", p + ".buttons.ok", "-text", "OK", "-command", "ostrimo_prompt_ok"});
  tk_.must({"ttk::button", p + ".buttons.cancel", "-text", "Cancel", "-command", "ostrimo_prompt_cancel"});
  tk_.must({"pack", p + ".buttons.ok", p + ".buttons.cancel", "-side", "left", "-padx", "5"});
  // Return is bound to the entry alone, so it does not confirm while a button has the focus.
  // Escape is bound to the toplevel and works from its child widgets too.
  tk_.must({"bind", p + ".entry", "<Return>", "ostrimo_prompt_ok"});
  tk_.must({"bind", p, "<Escape>", "ostrimo_prompt_cancel"});
  tk_.must({"focus", p + ".entry"});
  // A grab needs a visible window; if it cannot be had the prompt still works.
  tk_.call({"tkwait", "visibility", p});
  tk_.call({"grab", "set", p});
  // Events are served inside this call, so the button commands and other window callbacks run
  // before it returns.
  tk_.call({"tkwait", "window", p});
  // The commands refer to this call's state: nothing may run them any more.
  tk_.call({"rename", "ostrimo_prompt_ok", ""});
  tk_.call({"rename", "ostrimo_prompt_cancel", ""});
  return answer;
}

std::string TkDialogs::choose_file_to_open(const std::string& initial_dir, const std::vector<FileType>& types) {
  // Tcl itself quotes the filter list, so no text is ever spliced into a script.
  Words type_list{"list"};
  // Each type becomes a two-element Tcl list: "Video" with "*.mp4 *.mkv" gives Video {*.mp4
  // *.mkv}. The outer list call then quotes these pairs once more as elements of the filter list.
  for (const auto& type : types) type_list.push_back(tk_.must({"list", type.name, type.patterns}));
  Words words{"tk_getOpenFile", "-parent", ".", "-filetypes", tk_.must(type_list)};
  // The option is left out altogether for an empty folder, so that Tk picks the starting place.
  if (!initial_dir.empty()) {
    words.push_back("-initialdir");
    words.push_back(initial_dir);
  }
  TclResult chosen = tk_.call(words);
  return chosen.ok ? chosen.text : std::string();
}

}  // namespace

std::unique_ptr<Dialogs> make_tk_dialogs(TkSession& tk) { return std::make_unique<TkDialogs>(tk); }

}  // namespace ostrimo::gui::tk

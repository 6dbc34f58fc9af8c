// The window's dialogs answered by a test: every dialog is recorded, and questions,
// prompts and file dialogs take the next queued answer (No, cancel, cancel when none).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "gui/tk/dialogs.hpp"

namespace ostrimo::testing {

struct ShownDialog {
  std::string kind;  // "error", "info", "warning", "yes_no", "choose", "text", "open_file"
  std::string title;
  std::string message;  // the message, question or label; the folder for "open_file"
  bool operator==(const ShownDialog&) const = default;
};

class ScriptedDialogs final : public gui::tk::Dialogs {
 public:
  void show_error(const std::string& title, const std::string& message) override {
    shown.push_back({"error", title, message});
  }
  void show_info(const std::string& title, const std::string& message) override {
    shown.push_back({"info", title, message});
  }
  void show_warning(const std::string& title, const std::string& message) override {
    shown.push_back({"warning", title, message});
  }
  bool ask_yes_no(const std::string& title, const std::string& question) override {
    shown.push_back({"yes_no", title, question});
    return take(yes_no_answers).value_or(false);
  }
  std::optional<std::size_t> choose(const std::string& title, const std::string& message,
                                    const std::vector<std::string>& buttons) override {
    shown.push_back({"choose", title, message});
    last_buttons = buttons;
    return take(choice_answers).value_or(std::nullopt);
  }
  std::optional<std::string> ask_text(const std::string& title, const std::string& label) override {
    shown.push_back({"text", title, label});
    return take(text_answers).value_or(std::nullopt);
  }
  std::string choose_file_to_open(const std::string& initial_dir,
                                  const std::vector<gui::tk::FileType>& types) override {
    shown.push_back({"open_file", "", initial_dir});
    last_file_types = types;
    return take(file_answers).value_or("");
  }

  // Hands over what has been shown since the last call.
  std::vector<ShownDialog> take_shown() { return std::exchange(shown, {}); }

  std::deque<bool> yes_no_answers;
  std::deque<std::optional<std::string>> text_answers;
  std::deque<std::string> file_answers;
  std::deque<std::optional<std::size_t>> choice_answers;
  std::vector<std::string> last_buttons;
  std::vector<ShownDialog> shown;
  std::vector<gui::tk::FileType> last_file_types;

 private:
  template <typename T>
  static std::optional<T> take(std::deque<T>& answers) {
    if (answers.empty()) return std::nullopt;
    T answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
};

}  // namespace ostrimo::testing

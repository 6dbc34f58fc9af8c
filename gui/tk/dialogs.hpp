// The window's modal dialogs behind one interface, so that tests can answer them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrimo::gui::tk {

class TkSession;

// One entry of a file dialog's type filter: a name and its patterns ("*.mp4 *.mkv").
struct FileType {
  std::string name;
  std::string patterns;
};

// Modal dialogs. Each call returns when the user has answered. Window thread only.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void show_error(const std::string& title, const std::string& message) = 0;
  virtual void show_info(const std::string& title, const std::string& message) = 0;
  virtual void show_warning(const std::string& title, const std::string& message) = 0;
  // True for Yes. No is the answer Return gives.
  virtual bool ask_yes_no(const std::string& title, const std::string& question) = 0;
  // The position of the button chosen among `buttons`, or nothing when the box was
  // closed without a choice. Return on its own chooses the last button.
  virtual std::optional<std::size_t> choose(const std::string& title, const std::string& message,
                                            const std::vector<std::string>& buttons) {
    (void)title, (void)message, (void)buttons;
    return std::nullopt;
  }
  // The text typed, or nothing when the prompt was cancelled.
  virtual std::optional<std::string> ask_text(const std::string& title, const std::string& label) = 0;
  // The chosen file's path, or the empty text when the dialog was cancelled. An empty
  // `initial_dir` lets the system choose where the dialog opens.
  virtual std::string choose_file_to_open(const std::string& initial_dir, const std::vector<FileType>& types) = 0;
};

// Tk's message boxes and file dialog, and a small prompt window of our own, all
// modal over the main window of `tk`.
std::unique_ptr<Dialogs> make_tk_dialogs(TkSession& tk);

}  // namespace ostrimo::gui::tk

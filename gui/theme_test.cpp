#include "gui/theme.hpp"

#include <gtest/gtest.h>

#include <set>

namespace ostrimo::gui {
namespace {

// A command as a person would type it: words holding blanks in braces.
std::string as_script(const TclWords& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += word.find(' ') == std::string::npos ? word : "{" + word + "}";
  }
  return line;
}

TEST(Theme, PaletteHasNineteenColoursInOrder) {
  std::string names;
  std::set<std::string_view> distinct;
  for (const ThemeColour& entry : TAMSOR) {
    names += std::string(entry.name) + " ";
    distinct.insert(entry.name);
    ASSERT_EQ(entry.colour.size(), 7u) << entry.name;
    EXPECT_EQ(entry.colour[0], '#');
    EXPECT_EQ(entry.colour.find_first_not_of("0123456789abcdef", 1), std::string_view::npos) << entry.name;
  }
  EXPECT_EQ(names,
            "bg bg_child popup border separator frame frame_hover frame_active header button button_hover "
            "button_active text text_dim accent_green accent_orange danger danger_hover tan_text ");
  EXPECT_EQ(distinct.size(), 19u);
  static_assert(tamsor("bg") == "#211712" && tamsor("tan_text") == "#e0a673");
}

// The commands, written out from the scheme's description with the colours by value.
TEST(Theme, CommandsFollowTheSchemeInOrder) {
  const std::vector<std::string> expected = {
      "tk_setPalette background #211712 foreground #e6d6c4 activeBackground #3d2b21 activeForeground #e6d6c4 "
      "selectBackground #874d33 selectForeground #e6d6c4 selectColor #219c05 highlightBackground #211712 "
      "highlightColor #e07842 insertBackground #e6d6c4 disabledForeground #80614d troughColor #30241a",
      "option add *Entry.background #30241a",
      "option add *Entry.foreground #e6d6c4",
      "option add *Entry.insertBackground #e6d6c4",
      "option add *Entry.relief flat",
      "option add *Entry.highlightThickness 1",
      "option add *Entry.highlightBackground #402b1f",
      "option add *Entry.highlightColor #e07842",
      "option add *Listbox.background #30241a",
      "option add *Listbox.foreground #e6d6c4",
      "option add *Listbox.selectBackground #874d33",
      "option add *Listbox.selectForeground #e6d6c4",
      "option add *Listbox.relief flat",
      "option add *Listbox.highlightThickness 0",
      "option add *TCombobox*Listbox.background #30241a",
      "option add *TCombobox*Listbox.foreground #e6d6c4",
      "option add *TCombobox*Listbox.selectBackground #874d33",
      "option add *TCombobox*Listbox.selectForeground #e6d6c4",
      "ttk::style theme use clam",
      "ttk::style configure . -background #211712 -foreground #e6d6c4 -fieldbackground #30241a "
      "-bordercolor #402b1f -darkcolor #211712 -lightcolor #211712 -troughcolor #30241a -arrowcolor #e6d6c4 "
      "-insertcolor #e6d6c4 -focuscolor #e07842",
      "ttk::style configure TButton -background #874d33 -foreground #e6d6c4 -bordercolor #402b1f -relief flat "
      "-padding {10 5} -font {Arial 9}",
      "ttk::style map TButton -background {active #ab785e pressed #78402b disabled #30241a} "
      "-foreground {disabled #80614d}",
      "ttk::style configure Accent.TButton -background #219c05 -foreground #e6d6c4 -font {Arial 10 bold} "
      "-padding {12 7}",
      "ttk::style map Accent.TButton -background {active #2bbf08 pressed #19780a disabled #30241a} "
      "-foreground {disabled #80614d}",
      "ttk::style configure TCombobox -fieldbackground #30241a -background #874d33 -foreground #e6d6c4 "
      "-arrowcolor #e6d6c4 -bordercolor #402b1f -selectbackground #30241a -selectforeground #e6d6c4",
      "ttk::style map TCombobox -fieldbackground {readonly #30241a} -background {active #ab785e} "
      "-foreground {readonly #e6d6c4}",
      "ttk::style configure TProgressbar -background #e07842 -troughcolor #30241a -bordercolor #402b1f "
      "-lightcolor #e07842 -darkcolor #e07842",
      "ttk::style configure Vertical.TScrollbar -background #874d33 -troughcolor #30241a -bordercolor #402b1f "
      "-arrowcolor #e6d6c4",
      "ttk::style map Vertical.TScrollbar -background {active #ab785e}",
      "ttk::style configure Horizontal.TScrollbar -background #874d33 -troughcolor #30241a "
      "-bordercolor #402b1f -arrowcolor #e6d6c4",
      "ttk::style map Horizontal.TScrollbar -background {active #ab785e}",
  };
  std::vector<std::string> actual;
  for (const TclWords& command : tamsor_theme_commands()) actual.push_back(as_script(command));
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "command " << i;
}

// apply_tamsor_theme runs every command once, in order, and goes on past a failure.
TEST(Theme, ApplyRunsEveryCommandAndReportsFailures) {
  std::vector<TclWords> run;
  EXPECT_TRUE(apply_tamsor_theme([&](const TclWords& words) {
    run.push_back(words);
    return true;
  }));
  EXPECT_EQ(run, tamsor_theme_commands());

  std::size_t calls = 0;
  EXPECT_FALSE(apply_tamsor_theme([&](const TclWords& words) {
    ++calls;
    return words[0] != "tk_setPalette";
  }));
  EXPECT_EQ(calls, run.size());
}

}  // namespace
}  // namespace ostrimo::gui

#include "gui/theme.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace ostrimo::gui {
namespace {

// A command as a person would type it: words holding blanks in braces.
std::string as_script(const TclWords& words) {
  // Only a blank brings braces: "10 5" becomes "{10 5}", while "flat" stays as it is. That keeps a
  // list word apart from several single words in the compared text.
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += word.find(' ') == std::string::npos ? word : "{" + word + "}";
  }
  return line;
}

// The names are gathered into one string, so a single comparison covers spelling, order and
// number.
TEST(Theme, PaletteHasTwentyColoursInOrder) {
  std::string names;
  std::set<std::string_view> distinct;
  for (const ThemeColour& entry : TAMSOR) {
    names += std::string(entry.name) + " ";
    distinct.insert(entry.name);
    // Stops the test on a wrong length, since the next line reads the first character and must not
    // do so on an empty view.
    ASSERT_EQ(entry.colour.size(), 7u) << entry.name;
    EXPECT_EQ(entry.colour[0], '#');
    // The search starts after the '#'; npos means that only digits and lower-case a to f follow.
    // Upper-case hex would fail.
    EXPECT_EQ(entry.colour.find_first_not_of("0123456789abcdef", 1), std::string_view::npos) << entry.name;
  }
  EXPECT_EQ(names,
            "bg bg_child popup border separator frame frame_hover frame_active header button button_hover "
            "button_active text text_dim accent_green accent_orange danger danger_hover tan_text text_bright ");
  // tamsor returns the first entry that matches, so a second entry with the same name could never
  // be reached.
  EXPECT_EQ(distinct.size(), 20u);
  // Checked while compiling, with one name from the front of the table and one from near its end,
  // so the lookup has to walk past other entries.
  static_assert(tamsor("bg") == "#211712" && tamsor("tan_text") == "#e0a673");
}

// The commands, written out from the scheme's description with the colours by value.
TEST(Theme, CommandsFollowTheSchemeInOrder) {
  // Each element is one command; neighbouring literals without a comma between them join into one
  // string. Since colours stand here by value, a changed palette entry fails this test until the
  // list is changed too.
  const std::vector<std::string> expected = {
      "tk_setPalette background #211712 foreground #e6d6c4 activeBackground #3d2b21 activeForeground #e6d6c4 "
      "selectBackground #874d33 selectForeground #e6d6c4 selectColor #166a03 highlightBackground #211712 "
      "highlightColor #e07842 insertBackground #e6d6c4 disabledForeground #b1927e troughColor #30241a",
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
      "option add *Listbox.highlightThickness 1",
      "option add *Listbox.highlightBackground #402b1f",
      "option add *Listbox.highlightColor #e07842",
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
      "ttk::style map TButton -background {disabled #30241a active #95664e pressed #78402b} "
      "-foreground {disabled #b1927e active #fff8f0}",
      "ttk::style configure Accent.TButton -background #166a03 -foreground #e6d6c4 -font {Arial 10 bold} "
      "-padding {12 7}",
      "ttk::style map Accent.TButton -background {disabled #30241a active #1d8205 pressed #135907} "
      "-foreground {disabled #b1927e active #fff8f0}",
      "ttk::style configure TCombobox -fieldbackground #30241a -background #874d33 -foreground #e6d6c4 "
      "-arrowcolor #e6d6c4 -bordercolor #402b1f -selectbackground #30241a -selectforeground #e6d6c4",
      "ttk::style map TCombobox -fieldbackground {readonly #30241a} -background {active #95664e} "
      "-foreground {readonly #e6d6c4}",
      "ttk::style configure TEntry -fieldbackground #30241a -foreground #e6d6c4 -selectbackground #874d33 "
      "-selectforeground #e6d6c4",
      "ttk::style configure TProgressbar -background #e07842 -troughcolor #30241a -bordercolor #402b1f "
      "-lightcolor #e07842 -darkcolor #e07842",
      "ttk::style configure Vertical.TScrollbar -background #874d33 -troughcolor #30241a -bordercolor #402b1f "
      "-arrowcolor #e6d6c4",
      "ttk::style map Vertical.TScrollbar -background {active #95664e}",
      "ttk::style configure Horizontal.TScrollbar -background #874d33 -troughcolor #30241a "
      "-bordercolor #402b1f -arrowcolor #e6d6c4",
      "ttk::style map Horizontal.TScrollbar -background {active #95664e}",
      "ttk::style configure Treeview -background #30241a -fieldbackground #30241a -foreground #e6d6c4 "
      "-bordercolor #402b1f",
      "ttk::style map Treeview -background {selected #874d33} -foreground {selected #fff8f0}",
      "ttk::style configure Treeview.Heading -background #4a3324 -foreground #e6d6c4 -bordercolor #402b1f "
      "-relief flat",
      "ttk::style map Treeview.Heading -background {active #3d2b21}",
  };
  std::vector<std::string> actual;
  for (const TclWords& command : tamsor_theme_commands()) {
    if (command[0] != "eval") actual.push_back(as_script(command));  // the file dialog's script: tested on Tk
  }
  // Must stop the test on a mismatch, because the loop below indexes actual up to the size of
  // expected.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "command " << i;
}

// WCAG's relative luminance and contrast ratio of two "#rrggbb" colours.
double luminance(const std::string& hex) {
  // Takes the position of a channel's two hex digits: 1 for red, 3 for green, 5 for blue. In
  // "#874d33", position 1 reads "87", which is 135, or about 0.53 after division by 255.
  auto channel = [&](std::size_t at) {
    const double c = std::stoi(hex.substr(at, 2), nullptr, 16) / 255.0;
    // Undoes the gamma curve, with a straight line for the darkest values. Channel values up to 10
    // take the line (10 / 255 is about 0.0392), and 11 is the first to take the power.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  // The weights add up to 1, so white gives 1 and black 0.
  return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
}
// The lighter colour goes on top, so the order of the arguments does not matter and the result is
// at least 1. The 0.05 also keeps the divisor above zero for black.
double contrast(const std::string& a, const std::string& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A state map's entries, split from its list text ("active #95664e pressed ...").
std::vector<std::pair<std::string, std::string>> map_entries(const std::string& text) {
  // The order is kept because the first matching state wins. Each turn needs both a state and a
  // colour, so a state left over at the end is dropped. Splitting at blanks relies on states being
  // single words.
  std::istringstream words(text);
  std::vector<std::pair<std::string, std::string>> entries;
  std::string state, colour;
  while (words >> state >> colour) entries.emplace_back(state, colour);
  return entries;
}

// The ttk styles as the commands set them: configured options and state maps, with
// each style's parents ("Accent.TButton" -> "TButton" -> ".").
struct Styles {
  // Style name, then option name without its dash, then the configured value.
  std::map<std::string, std::map<std::string, std::string>> configured;
  // The same two keys, leading to the state and colour pairs in the order the command listed them.
  std::map<std::string, std::map<std::string, std::vector<std::pair<std::string, std::string>>>> maps;

  // Lists the style first and its parents after it, nearest first. "Treeview.Heading" gives
  // "Treeview.Heading", "Heading", ".". For "." itself an empty name appears in between, which
  // matches no style and does no harm.
  static std::vector<std::string> chain(const std::string& style) {
    std::vector<std::string> names{style};
    for (std::string rest = style; rest.find('.') != std::string::npos;) {
      rest = rest.substr(rest.find('.') + 1);
      names.push_back(rest);
    }
    names.push_back(".");
    return names;
  }
  // The option's colour in a set of states: the first matching entry of the nearest
  // map, else the nearest configured value; "" when none is set.
  std::string value(const std::string& style, const std::string& option, const std::set<std::string>& states) const {
    // The state maps of the whole chain are searched before any configured value. "Accent.TButton"
    // with "background" gives #1d8205 for {active}; for the empty set no map entry can match, so
    // the second loop finds the configured #166a03.
    for (const std::string& name : chain(style)) {
      const auto style_maps = maps.find(name);
      if (style_maps == maps.end()) continue;
      const auto entries = style_maps->second.find(option);
      if (entries == style_maps->second.end()) continue;
      for (const auto& [state, colour] : entries->second) {
        if (states.count(state)) return colour;
      }
    }
    for (const std::string& name : chain(style)) {
      const auto options = configured.find(name);
      if (options == configured.end()) continue;
      if (const auto found = options->second.find(option); found != options->second.end()) return found->second;
    }
    return "";
  }
};

// Every foreground the theme sets against the background it is drawn on, in every
// state its maps name (and every pair of them): the palette, the option database's
// classic widgets, each ttk style, and the colours widgets take from TAMSOR directly.
TEST(Theme, EveryTextStandsAtLeastFourAndAHalfToOneAgainstItsBackground) {
  std::map<std::string, std::string> palette, options;
  Styles styles;
  for (const TclWords& command : tamsor_theme_commands()) {
    if (command[0] == "tk_setPalette") {
      // Names and values alternate from word 1 on, and the i + 1 bound keeps a name without a
      // value from reading past the end.
      for (std::size_t i = 1; i + 1 < command.size(); i += 2) palette[command[i]] = command[i + 1];
    } else if (command[0] == "option") {
      // The words are "option", "add", pattern, value, so the pattern is at 2 and the colour at 3.
      options[command[2]] = command[3];
    } else if (command[0] == "ttk::style" && (command[1] == "configure" || command[1] == "map")) {
      // The first three words are "ttk::style", the subcommand and the style name; the options
      // follow in pairs. The "theme use" command is kept out by the condition above.
      for (std::size_t i = 3; i + 1 < command.size(); i += 2) {
        const std::string option = command[i].substr(1);
        if (command[1] == "configure") styles.configured[command[2]][option] = command[i + 1];
        else styles.maps[command[2]][option] = map_entries(command[i + 1]);
      }
    }
  }
  struct Pair {
    std::string where, foreground, background;
  };
  // These pairs are listed by hand, as no single style command holds both colours. A palette name
  // that is missing gives an empty string here, which the length check further down catches.
  std::vector<Pair> pairs = {
      {"palette", palette["foreground"], palette["background"]},
      {"palette active", palette["activeForeground"], palette["activeBackground"]},
      {"palette selected", palette["selectForeground"], palette["selectBackground"]},
      {"palette disabled", palette["disabledForeground"], palette["background"]},
      {"dim labels on the window", std::string(tamsor("text_dim")), std::string(tamsor("bg"))},
      {"dim rows of the drive picker", std::string(tamsor("text_dim")), std::string(tamsor("frame_hover"))},
      {"the file dialog's list", palette["foreground"], std::string(tamsor("frame"))},
  };
  for (const std::string widget : {"*Entry", "*Listbox", "*TCombobox*Listbox"}) {
    pairs.push_back({widget, options[widget + ".foreground"], options[widget + ".background"]});
    // Asked with count, since indexing would insert an empty colour. The "*Entry" patterns set no
    // selection colours, so only the two list box patterns add a pair here.
    if (options.count(widget + ".selectForeground")) {
      pairs.push_back({widget + " selected", options[widget + ".selectForeground"], options[widget + ".selectBackground"]});
    }
  }
  for (const auto& [style, configured] : styles.configured) {
    // Comboboxes and entries draw their text on the field. Treeview also sets fieldbackground, but
    // its rows are drawn on background.
    const bool field = style == "TCombobox" || style == "TEntry";
    const std::string behind = field ? "fieldbackground" : "background";
    // Leaves out styles without text of their own, here the progress bar and the scroll bars.
    if (!configured.count("foreground") && !styles.maps[style].count("foreground")) continue;
    // Collects the states from the maps of all options, so a state that changes only the
    // background is still tried against the text colour.
    std::set<std::string> named;
    for (const auto& [option, entries] : styles.maps[style]) {
      for (const auto& entry : entries) named.insert(entry.first);
    }
    // Starts with one empty set, the normal state. TButton names three states, which makes 7 sets:
    // none, three single ones and three pairs.
    std::vector<std::set<std::string>> state_sets{{}};
    for (const std::string& a : named) {
      state_sets.push_back({a});
      for (const std::string& b : named) {
        // The comparison takes each pair once and never pairs a state with itself.
        if (a < b) state_sets.push_back({a, b});
      }
    }
    for (const auto& states : state_sets) {
      std::string where = style;
      for (const std::string& state : states) where += " " + state;
      // Both colours are looked up for the same set of states. For TButton with active and
      // disabled together, disabled is listed first in both maps, so #b1927e is measured on
      // #30241a.
      pairs.push_back({where, styles.value(style, "foreground", states), styles.value(style, behind, states)});
    }
    // A style that sets selectforeground must set selectbackground as well, or at() throws.
    if (configured.count("selectforeground")) {
      pairs.push_back({style + " selected", configured.at("selectforeground"), configured.at("selectbackground")});
    }
  }
  // Guards against passing with next to nothing measured, for instance if the commands were no
  // longer recognised above. The present theme gives 38 pairs.
  ASSERT_GT(pairs.size(), 30u);
  for (const Pair& pair : pairs) {
    // A colour that was not found is an empty string; stopping here names the place, where
    // luminance would throw on it.
    ASSERT_EQ(pair.foreground.size(), 7u) << pair.where;
    ASSERT_EQ(pair.background.size(), 7u) << pair.where;
    EXPECT_GE(contrast(pair.foreground, pair.background), 4.5)
        << pair.where << ": " << pair.foreground << " on " << pair.background;
  }
  // The measure itself: black on white is 21:1, a colour on itself 1:1.
  EXPECT_DOUBLE_EQ(contrast("#000000", "#ffffff"), 21.0);
  EXPECT_DOUBLE_EQ(contrast("#874d33", "#874d33"), 1.0);
}

// apply_tamsor_theme runs every command once, in order, and goes on past a failure.
TEST(Theme, ApplyRunsEveryCommandAndReportsFailures) {
  // The first runner records each command and reports success, so the result has to be true and
  // the record has to equal a freshly built list.
  std::vector<TclWords> run;
  EXPECT_TRUE(apply_tamsor_theme([&](const TclWords& words) {
    run.push_back(words);
    return true;
  }));
  EXPECT_EQ(run, tamsor_theme_commands());

  std::size_t calls = 0;
  EXPECT_FALSE(apply_tamsor_theme([&](const TclWords& words) {
    ++calls;
    // Only the very first command fails. The false result shows that later successes do not cover
    // it up, and the call count shows that the remaining commands still ran.
    return words[0] != "tk_setPalette";
  }));
  EXPECT_EQ(calls, run.size());
}

}  // namespace
}  // namespace ostrimo::gui

/*
 * Turns the colour scheme into Tcl commands and gives them one by one to a runner that the caller
 * supplies; nothing here calls Tcl itself. The helpers work outwards: list_text and state_map make
 * the text of one word, with_options appends such words as options, and configure and map put the
 * ttk::style words in front. tamsor_theme_commands joins the results into one ordered list without
 * side effects, so it can be compared as plain data, and apply_tamsor_theme feeds that list to the
 * runner. Order counts, because ttk stores styles in the theme in use at that moment.
 */
#include "gui/theme.hpp"

#include <initializer_list>
#include <utility>

namespace ostrimo::gui {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// Tcl list text of fixed words (states, colours, numbers, a font family): none holds
// a blank or a character Tcl's list syntax treats specially, so joining them with
// blanks is their list form.
std::string list_text(std::initializer_list<std::string_view> words) {
  // A blank goes before each word except the first, so {"10", "5"} gives "10 5".
  std::string text;
  for (const std::string_view word : words) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

// A state map's value: state, colour, state, colour..., tried in this order.
std::string state_map(std::initializer_list<Pair> states) {
  // The pairs end up in one flat list: {"disabled", "#30241a"} and {"active", "#95664e"} give
  // "disabled #30241a active #95664e". This holds only while each state is a single word; a
  // combination of states would have to be braced to stay one list element.
  std::string text;
  for (const auto& [state, colour] : states) {
    if (!text.empty()) text += ' ';
    text += list_text({state, colour});
  }
  return text;
}

// One "-name value" pair of a style command.
struct StyleOption {
  // Left implicit so that braced pairs such as {"relief", "flat"} convert. Without this
  // constructor a string_view would not initialise the std::string member, whose conversion from a
  // view is explicit.
  StyleOption(std::string_view name, std::string_view value) : name(name), value(value) {}
  // Only a view, written without the dash; the text must outlive the option, as the string
  // literals used here do.
  std::string_view name;
  // An owned copy, so that text built on the spot by list_text or state_map can be stored.
  std::string value;
};

// A command followed by its "-name value" pairs.
TclWords with_options(TclWords words, std::initializer_list<StyleOption> options) {
  // The command words come in by value, are extended in place and handed back. The options keep
  // their order, each adding two words: {"relief", "flat"} adds "-relief" and "flat".
  for (const StyleOption& option : options) {
    std::string flag(1, '-');
    flag += option.name;
    words.push_back(std::move(flag));
    words.push_back(option.value);
  }
  return words;
}

// tk_setPalette takes its names without a dash, so the words are put together here and not by
// with_options. Tk enters these colours in the option database at its lowest priority, which lets
// the more specific entries below win: an entry field gets #30241a, not the palette's #211712.
TclWords palette() {
  TclWords words{"tk_setPalette"};
  for (const auto& [option, colour] : std::initializer_list<Pair>{
           {"background", tamsor("bg")},
           {"foreground", tamsor("text")},
           {"activeBackground", tamsor("frame_hover")},
           {"activeForeground", tamsor("text")},
           {"selectBackground", tamsor("button")},
           {"selectForeground", tamsor("text")},
           {"selectColor", tamsor("accent_green")},
           {"highlightBackground", tamsor("bg")},
           {"highlightColor", tamsor("accent_orange")},
           {"insertBackground", tamsor("text")},
           {"disabledForeground", tamsor("text_dim")},
           {"troughColor", tamsor("frame")},
       }) {
    // emplace_back builds the std::string from the view; push_back would not compile, as that
    // conversion is explicit.
    words.emplace_back(option);
    words.emplace_back(colour);
  }
  return words;
}

// Defaults for classic entries and list boxes, and for the list that drops down from
// every themed combobox.
constexpr Pair OPTION_DATABASE[] = {
    {"*Entry.background", tamsor("frame")},
    {"*Entry.foreground", tamsor("text")},
    {"*Entry.insertBackground", tamsor("text")},
    {"*Entry.relief", "flat"},
    {"*Entry.highlightThickness", "1"},
    {"*Entry.highlightBackground", tamsor("border")},
    {"*Entry.highlightColor", tamsor("accent_orange")},
    {"*Listbox.background", tamsor("frame")},
    {"*Listbox.foreground", tamsor("text")},
    {"*Listbox.selectBackground", tamsor("button")},
    {"*Listbox.selectForeground", tamsor("text")},
    {"*Listbox.relief", "flat"},
    {"*Listbox.highlightThickness", "1"},
    {"*Listbox.highlightBackground", tamsor("border")},
    {"*Listbox.highlightColor", tamsor("accent_orange")},
    {"*TCombobox*Listbox.background", tamsor("frame")},
    {"*TCombobox*Listbox.foreground", tamsor("text")},
    {"*TCombobox*Listbox.selectBackground", tamsor("button")},
    {"*TCombobox*Listbox.selectForeground", tamsor("text")},
};

// Tk's file dialog on X11 draws its file list on a white canvas fixed in its code, in
// the palette's light text, and paints names it deselects black. This fixed script
// gives that list the scheme's field colour and keeps deselected names in the list's
// own text colour. Elsewhere (Windows, macOS) the dialog is the system's own.
std::string file_dialog_list_script() {
  // The script does nothing unless Tk runs on X11, its IconList class can be loaded and the mixin
  // does not exist yet, since creating the class twice would be an error. Create calls next first
  // because the canvas exists only after Tk's own method has run. DrawSelection does the reverse:
  // it recolours the names tagged selectionText and drops the tag before next, so Tk's repainting
  // in black finds no items left to change.
  std::string script = R"(if {[tk windowingsystem] eq "x11" && [auto_load ::tk::IconList]
    && [info commands ::ostrimo_dark_icon_list] eq ""} {
  oo::class create ::ostrimo_dark_icon_list {
    method Create {} {
      next
      my variable canvas
      $canvas configure -background FIELD
    }
    method DrawSelection {} {
      my variable canvas fill
      $canvas itemconfigure selectionText -fill $fill
      $canvas dtag selectionText
      next
    }
  }
  oo::define ::tk::IconList mixin ::ostrimo_dark_icon_list
})";
  // FIELD must occur in the script, and the 5 is its length; if the word were missing, find would
  // return npos and replace would throw. The line becomes "-background #30241a".
  script.replace(script.find("FIELD"), 5, tamsor("frame"));
  return script;
}

// Sets the values a style shows when no state map entry applies. The options start at the fourth
// word, after "ttk::style", "configure" and the style name.
TclWords configure(std::string_view style, std::initializer_list<StyleOption> options) {
  return with_options({"ttk::style", "configure", std::string(style)}, options);
}

// Sets the values that depend on a widget's state and outrank the configured ones. A call for
// Treeview gives the words "ttk::style", "map", "Treeview", "-background", "selected #874d33" and
// so on.
TclWords map(std::string_view style, std::initializer_list<StyleOption> options) {
  return with_options({"ttk::style", "map", std::string(style)}, options);
}

}  // namespace

std::vector<TclWords> tamsor_theme_commands() {
  std::vector<TclWords> commands{palette()};
  for (const auto& [pattern, value] : OPTION_DATABASE) commands.push_back({"option", "add", std::string(pattern), std::string(value)});
  // This has to come before every style command: ttk keeps styles per theme, so settings made
  // earlier would stay with the theme that was in use before.
  commands.push_back({"ttk::style", "theme", "use", "clam"});
  // The root style supplies whatever a later style leaves out; TEntry, for example, takes its
  // border colour #402b1f from here. Light and dark edges equal the background, which hides clam's
  // bevels.
  commands.push_back(configure(".", {{"background", tamsor("bg")},
                                     {"foreground", tamsor("text")},
                                     {"fieldbackground", tamsor("frame")},
                                     {"bordercolor", tamsor("border")},
                                     {"darkcolor", tamsor("bg")},
                                     {"lightcolor", tamsor("bg")},
                                     {"troughcolor", tamsor("frame")},
                                     {"arrowcolor", tamsor("text")},
                                     {"insertcolor", tamsor("text")},
                                     {"focuscolor", tamsor("accent_orange")}}));
  // The padding "10 5" means 10 pixels left and right and 5 above and below; the font size is in
  // points.
  commands.push_back(configure("TButton", {{"background", tamsor("button")},
                                           {"foreground", tamsor("text")},
                                           {"bordercolor", tamsor("border")},
                                           {"relief", "flat"},
                                           {"padding", list_text({"10", "5"})},
                                           {"font", list_text({"Arial", "9"})}}));
  // Disabled comes first: a button disabled under the pointer keeps its active state.
  commands.push_back(map("TButton", {{"background", state_map({{"disabled", tamsor("frame")},
                                                               {"active", tamsor("button_hover")},
                                                               {"pressed", tamsor("button_active")}})},
                                     {"foreground", state_map({{"disabled", tamsor("text_dim")},
                                                               {"active", tamsor("text_bright")}})}}));
  // The name makes this a child of TButton, so the flat relief and the border colour are inherited
  // and only the differences are set.
  commands.push_back(configure("Accent.TButton", {{"background", tamsor("accent_green")},
                                                  {"foreground", tamsor("text")},
                                                  {"font", list_text({"Arial", "10", "bold"})},
                                                  {"padding", list_text({"12", "7"})}}));
  // The style needs its own background map, or TButton's inherited one would turn the green button
  // brown under the pointer.
  commands.push_back(map("Accent.TButton", {{"background", state_map({{"disabled", tamsor("frame")},
                                                                      {"active", ACCENT_GREEN_ACTIVE},
                                                                      {"pressed", ACCENT_GREEN_PRESSED}})},
                                            {"foreground", state_map({{"disabled", tamsor("text_dim")},
                                                                      {"active", tamsor("text_bright")}})}}));
  // The selection colours equal the field's own, so text selected in a combobox does not stand out
  // as a highlighted block.
  commands.push_back(configure("TCombobox", {{"fieldbackground", tamsor("frame")},
                                             {"background", tamsor("button")},
                                             {"foreground", tamsor("text")},
                                             {"arrowcolor", tamsor("text")},
                                             {"bordercolor", tamsor("border")},
                                             {"selectbackground", tamsor("frame")},
                                             {"selectforeground", tamsor("text")}}));
  // Naming the readonly state replaces any map that clam has for these options, which would
  // otherwise outrank the configured colours.
  commands.push_back(map("TCombobox", {{"fieldbackground", state_map({{"readonly", tamsor("frame")}})},
                                       {"background", state_map({{"active", tamsor("button_hover")}})},
                                       {"foreground", state_map({{"readonly", tamsor("text")}})}}));
  commands.push_back(configure("TEntry", {{"fieldbackground", tamsor("frame")},
                                          {"foreground", tamsor("text")},
                                          {"selectbackground", tamsor("button")},
                                          {"selectforeground", tamsor("text")}}));
  // Light and dark edges repeat the bar's orange; without them the root style's #211712 would
  // outline it.
  commands.push_back(configure("TProgressbar", {{"background", tamsor("accent_orange")},
                                                {"troughcolor", tamsor("frame")},
                                                {"bordercolor", tamsor("border")},
                                                {"lightcolor", tamsor("accent_orange")},
                                                {"darkcolor", tamsor("accent_orange")}}));
  // ttk picks a scroll bar's style by its orientation, so both names get the same settings.
  for (const std::string_view scrollbar : {"Vertical.TScrollbar", "Horizontal.TScrollbar"}) {
    commands.push_back(configure(scrollbar, {{"background", tamsor("button")},
                                             {"troughcolor", tamsor("frame")},
                                             {"bordercolor", tamsor("border")},
                                             {"arrowcolor", tamsor("text")}}));
    commands.push_back(map(scrollbar, {{"background", state_map({{"active", tamsor("button_hover")}})}}));
  }
  // The queue's rows: the palette of the lists, the chosen row as a button.
  commands.push_back(configure("Treeview", {{"background", tamsor("frame")},
                                            {"fieldbackground", tamsor("frame")},
                                            {"foreground", tamsor("text")},
                                            {"bordercolor", tamsor("border")}}));
  commands.push_back(map("Treeview", {{"background", state_map({{"selected", tamsor("button")}})},
                                      {"foreground", state_map({{"selected", tamsor("text_bright")}})}}));
  // Inheritance goes by dropping the part up to the first dot, so the parent is "Heading" and not
  // "Treeview". The colours are therefore set in full here.
  commands.push_back(configure("Treeview.Heading", {{"background", tamsor("header")},
                                                    {"foreground", tamsor("text")},
                                                    {"bordercolor", tamsor("border")},
                                                    {"relief", "flat"}}));
  commands.push_back(map("Treeview.Heading", {{"background", state_map({{"active", tamsor("frame_hover")}})}}));
  // The whole script is one word for eval, the one command in the list whose argument Tcl parses
  // as code.
  commands.push_back({"eval", file_dialog_list_script()});
  return commands;
}

bool apply_tamsor_theme(const RunTclWords& run) {
  bool all_applied = true;
  // run stands left of && so that it is called even after a failure. The other way round, the
  // first false would keep the remaining commands from running.
  for (const TclWords& command : tamsor_theme_commands()) all_applied = run(command) && all_applied;
  return all_applied;
}

}  // namespace ostrimo::gui

// The theme applied to a real Tk on a private X server: what widgets made afterwards
// show, asked of Tk itself.
#include "gui/theme.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "gui/tk/tk_session.hpp"
#include "platform/host_system.hpp"
#include "testing/xvfb_display.hpp"

namespace ostrimo::gui {
namespace {

class ThemedTk : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = tk::TkSession::open("ostrimo_theme_test");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(opened)) << std::get<std::string>(opened);
    session = std::move(std::get<std::unique_ptr<tk::TkSession>>(opened));
    ASSERT_TRUE(apply_tamsor_theme([&](const TclWords& words) { return session->call(words).ok; }));
  }

  std::string ask(const TclWords& words) { return session->must(words); }

  ostrimo::testing::XvfbDisplay display;
  std::unique_ptr<tk::TkSession> session;
};

TEST_F(ThemedTk, WidgetsMadeAfterwardsTakeTheScheme) {
  ask({"entry", ".input"});
  ask({"listbox", ".files"});
  ask({"ttk::combobox", ".format", "-state", "readonly", "-values", "MP4 MKV"});
  ask({"ttk::progressbar", ".progress", "-mode", "determinate", "-maximum", "100"});
  ask({"ttk::button", ".convert", "-style", "Accent.TButton", "-text", "Convert"});
  ask({"pack", ".input", ".files", ".format", ".progress", ".convert"});
  ask({"update"});
  // The drop-down list of a combobox is made on first use; make it now.
  ask({"ttk::combobox::PopdownWindow", ".format"});

  const struct {
    TclWords query;
    std::string answer;
  } cases[] = {
      {{"ttk::style", "theme", "use"}, "clam"},
      {{".", "cget", "-background"}, "#211712"},
      {{".input", "cget", "-relief"}, "flat"},
      {{".input", "cget", "-highlightthickness"}, "1"},
      {{".input", "cget", "-background"}, "#30241a"},
      {{".input", "cget", "-highlightcolor"}, "#e07842"},  // the ring while it has the focus
      {{".input", "cget", "-highlightbackground"}, "#402b1f"},
      {{".files", "cget", "-highlightthickness"}, "1"},  // lists show the focus too
      {{".files", "cget", "-highlightcolor"}, "#e07842"},
      {{".format.popdown.f.l", "cget", "-background"}, "#30241a"},
      {{".format.popdown.f.l", "cget", "-selectbackground"}, "#874d33"},
      // The accent button: green, lighter under the pointer with brighter text, active
      // winning over pressed, and the frame colour with dimmed text while disabled,
      // also when it was disabled under the pointer.
      {{"ttk::style", "lookup", "Accent.TButton", "-background"}, "#166a03"},
      {{"ttk::style", "lookup", "Accent.TButton", "-background", "active"}, "#1d8205"},
      {{"ttk::style", "lookup", "Accent.TButton", "-foreground", "active"}, "#fff8f0"},
      {{"ttk::style", "lookup", "Accent.TButton", "-background", "pressed"}, "#135907"},
      {{"ttk::style", "lookup", "Accent.TButton", "-background", "active pressed"}, "#1d8205"},
      {{"ttk::style", "lookup", "Accent.TButton", "-background", "disabled"}, "#30241a"},
      {{"ttk::style", "lookup", "Accent.TButton", "-background", "active disabled"}, "#30241a"},
      {{"ttk::style", "lookup", "Accent.TButton", "-foreground", "active disabled"}, "#b1927e"},
      {{"ttk::style", "lookup", "Accent.TButton", "-font"}, "Arial 10 bold"},
      {{"ttk::style", "lookup", "TButton", "-background", "active pressed"}, "#95664e"},
      {{"ttk::style", "lookup", "TCombobox", "-fieldbackground", "readonly"}, "#30241a"},
      {{"ttk::style", "lookup", "TCombobox", "-foreground", "readonly"}, "#e6d6c4"},
      {{"ttk::style", "lookup", "TProgressbar", "-background"}, "#e07842"},
      {{"ttk::style", "lookup", "TProgressbar", "-troughcolor"}, "#30241a"},
      {{"ttk::style", "lookup", "Vertical.TScrollbar", "-background", "active"}, "#95664e"},
  };
  for (const auto& c : cases) {
    std::string query;
    for (const auto& word : c.query) query += word + " ";
    EXPECT_EQ(ask(c.query), c.answer) << query;
  }

  // The button's own state reaches the colours: disabled, then enabled again.
  ask({".convert", "state", "disabled"});
  EXPECT_EQ(ask({"ttk::style", "lookup", "Accent.TButton", "-background", ask({".convert", "state"})}), "#30241a");
  ask({".convert", "state", "!disabled"});
  EXPECT_EQ(ask({"ttk::style", "lookup", "Accent.TButton", "-background", ask({".convert", "state"})}), "#166a03");
}

// The file list of Tk's own file dialog: the field colour behind light names, and a
// name keeps its colour once it is no longer selected.
TEST_F(ThemedTk, TheFileDialogsListIsDark) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "Windows shows its own file dialog, not Tk's";
  ask({"::tk::IconList", ".icons"});
  ask({"pack", ".icons"});
  ask({"image", "create", "photo", "icon", "-width", "8", "-height", "8"});
  ask({".icons", "add", "icon", "clip.mp4 notes.txt"});
  ask({"update"});
  const std::string canvas = ".icons.cHull.canvas";
  EXPECT_EQ(ask({canvas, "cget", "-background"}), "#30241a");
  ask({".icons", "selection", "set", "0"});
  ask({".icons", "selection", "clear", "0", "end"});
  ask({".icons", "selection", "set", "1"});
  // Both names, the one no longer selected and the selected one on the selection colour.
  int names = 0;
  std::istringstream items(ask({canvas, "find", "all"}));
  for (std::string item; items >> item;) {
    if (ask({canvas, "type", item}) != "text") continue;
    ++names;
    EXPECT_EQ(ask({canvas, "itemcget", item, "-fill"}), "#e6d6c4") << ask({canvas, "itemcget", item, "-text"});
  }
  EXPECT_EQ(names, 2);
  const std::string selection = ask({canvas, "find", "withtag", "selection"});
  EXPECT_EQ(ask({canvas, "itemcget", selection, "-fill"}), "#874d33");
}

}  // namespace
}  // namespace ostrimo::gui

/*
 * Runs a live Tk interpreter per test and checks what comes back through it: words, variable
 * writes, command errors, posted calls and dialog answers. The fixture opens the session in SetUp
 * and each test drives it from its own thread, which is therefore the window thread. Handlers
 * record into locals of the test, and the expectations read those after the writes or events have
 * been served. The dialog tests need a second actor, because asking blocks: they post the answer
 * first, and it runs inside the event loop of the question.
 */
#include "gui/tk/tk_session.hpp"

#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/host_system.hpp"

#include "gui/tk/dialogs.hpp"
#include "testing/xvfb_display.hpp"

namespace ostrimo::gui::tk {
namespace {

class TkSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = TkSession::open("ostrimo_tk_test");
    // The message is read out only when the check fails, which is when the variant holds the
    // reason instead of a session.
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<TkSession>>(opened)) << std::get<std::string>(opened);
    tk = std::move(std::get<std::unique_ptr<TkSession>>(opened));
  }

  // Declared before the session, so it is built before SetUp opens one and destroyed after the
  // session has gone.
  ostrimo::testing::XvfbDisplay display;
  std::unique_ptr<TkSession> tk;
};

// Texts that would change a script's meaning if they were ever spliced into one.
const std::vector<std::string> HOSTILE_TEXTS = {
    "clip [exec rm -rf x].mp4", "{unbalanced", "$HOME/clip.mp4", "back\\slash\\n", "a; destroy .",
    "  spaces  around  ", "🔧 Web \"quoted\"", "", "}", "\\",
};

TEST_F(TkSessionTest, WordsArriveAsThemselvesInVariablesWidgetsAndCommands) {
  tk->must({"label", ".l"});
  std::vector<std::string> received;
  tk->define_command("record", [&](const Words& args) { received.insert(received.end(), args.begin(), args.end()); });
  for (const auto& text : HOSTILE_TEXTS) {
    tk->set_var("value", text);
    EXPECT_EQ(tk->read_var("value"), text);
    EXPECT_EQ(tk->must({"set", "other", text}), text);
    tk->must({".l", "configure", "-text", text});
    EXPECT_EQ(tk->must({".l", "cget", "-text"}), text);
    tk->must({"record", text, "second"});
  }
  ASSERT_EQ(received.size(), 2 * HOSTILE_TEXTS.size());
  // Each "record" call appended two words, so text i sits at index 2 * i: the ten texts leave
  // twenty entries, with "second" at the odd indexes.
  for (std::size_t i = 0; i < HOSTILE_TEXTS.size(); ++i) EXPECT_EQ(received[2 * i], HOSTILE_TEXTS[i]);
  // Had "a; destroy ." been parsed as script anywhere above, the main window would be gone.
  EXPECT_EQ(tk->must({"winfo", "exists", "."}), "1");
}

TEST_F(TkSessionTest, WriteTracesRunMostRecentFirstOnEveryWriteAndWidgetWritesReachThem) {
  std::vector<std::string> order;
  // Written before any handler is attached, so it adds nothing to the order.
  tk->set_var("picked", "");
  tk->trace_writes("picked", [&] { order.push_back("first:" + tk->read_var("picked")); });
  tk->trace_writes("picked", [&] { order.push_back("second:" + tk->read_var("picked")); });
  tk->set_var("picked", "a");
  // The same value again still counts as a write and runs both handlers.
  tk->set_var("picked", "a");
  tk->must({"ttk::combobox", ".c", "-textvariable", "picked", "-values", "x y", "-state", "readonly"});
  // Index 1 of the list "x y" is "y", so the widget's own write gives the last two of the six
  // entries.
  tk->must({".c", "current", "1"});
  EXPECT_EQ(order, (std::vector<std::string>{"second:a", "first:a", "second:a", "first:a", "second:y", "first:y"}));
}

TEST_F(TkSessionTest, FailuresComeBackAsValuesAndNothingThrowsThroughTcl) {
  tk->define_command("explode", [] { throw std::runtime_error("boom"); });
  TclResult result = tk->call({"explode"});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.text, "boom");
  EXPECT_FALSE(tk->call({"no_such_command"}).ok);
  EXPECT_THROW(tk->must({"no_such_command"}), std::logic_error);

  tk->trace_writes("guarded", [] { throw std::runtime_error("refused"); });
  result = tk->call({"set", "guarded", "1"});
  EXPECT_FALSE(result.ok);
  // Tcl puts its own words around a trace's error, so the message is searched for and not compared
  // whole.
  EXPECT_NE(result.text.find("refused"), std::string::npos);
}

TEST_F(TkSessionTest, CallsPostedFromOtherThreadsRunOnTheWindowThreadInPostingOrder) {
  const auto window_thread = std::this_thread::get_id();
  std::vector<int> seen;
  bool all_on_window_thread = true;
  constexpr int COUNT = 2000;
  std::thread worker([poster = tk->poster(), &seen, &all_on_window_thread, window_thread] {
    for (int i = 0; i < COUNT; ++i) {
      poster.post([i, &seen, &all_on_window_thread, window_thread] {
        seen.push_back(i);
        all_on_window_thread = all_on_window_thread && std::this_thread::get_id() == window_thread;
      });
    }
  });
  while (seen.size() < COUNT) tk->serve_one_event();
  // The loop above ends only after all 2000 calls have run, so the worker has nothing left to
  // post. Joining before the assertions matters: a failed ASSERT returns early, and destroying a
  // joinable thread ends the program.
  worker.join();
  EXPECT_TRUE(all_on_window_thread);
  for (int i = 0; i < COUNT; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST_F(TkSessionTest, CallsPostedAfterTheSessionClosedAreDroppedUnrun) {
  Poster poster = tk->poster();
  auto witness = std::make_shared<int>(0);
  poster.post([witness] { ++*witness; });  // still queued when the session closes
  tk.reset();
  poster.post([witness] { ++*witness; });
  EXPECT_EQ(*witness, 0);
  // One owner left means both closures were destroyed, the queued one and the late one, although
  // the poster itself is still alive.
  EXPECT_EQ(witness.use_count(), 1);
}

struct PromptCase {
  std::string answer_script;  // what the posted "user" does in the prompt
  std::string typed;
  // Empty optional for a cancelled prompt, which differs from the empty text that "ok" gives on an
  // empty entry.
  std::optional<std::string> expected;
};

TEST_F(TkSessionTest, ThePromptGivesTheTypedTextOrNothingWhenCancelled) {
  auto dialogs = make_tk_dialogs(*tk);
  const std::vector<PromptCase> cases = {
      {"ok", "Web [small] {x} $y \\ ;", "Web [small] {x} $y \\ ;"},
      {"ok", "", ""},
      {"cancel", "typed but cancelled", std::nullopt},
      {"close", "typed but closed", std::nullopt},
  };
  for (const auto& c : cases) {
    // Posted before ask_text is called, since that call returns only once the prompt is answered.
    // The references stay valid because the call runs before ask_text returns.
    tk->poster().post([&] {
      EXPECT_EQ(tk->must({"wm", "title", ".ostrimo_prompt"}), "Save Custom Profile");
      EXPECT_EQ(tk->must({".ostrimo_prompt.label", "cget", "-text"}), "Enter profile name:");
      tk->set_var("::ostrimo_prompt_text", c.typed);
      if (c.answer_script == "ok") tk->must({".ostrimo_prompt.buttons.ok", "invoke"});
      if (c.answer_script == "cancel") tk->must({".ostrimo_prompt.buttons.cancel", "invoke"});
      if (c.answer_script == "close") tk->must({"ostrimo_prompt_cancel"});
    });
    EXPECT_EQ(dialogs->ask_text("Save Custom Profile", "Enter profile name:"), c.expected) << c.typed;
    EXPECT_EQ(tk->must({"winfo", "exists", ".ostrimo_prompt"}), "0");
  }
}

TEST_F(TkSessionTest, TheYesNoQuestionGivesTheButtonPressed) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "Tk's message box is the system's own on Windows: no Tk button to press";
  auto dialogs = make_tk_dialogs(*tk);
  for (const std::string button : {"yes", "no"}) {
    const std::string path = ".__tk__messagebox." + button;
    // Tk's box resets its answer while it is being placed, so press until it closes.
    tk->define_command("press", [&] {
      // Ends the chain of presses once the box is gone. No timer is set on this path, so the first
      // press has to find the box already open.
      if (tk->must({"winfo", "exists", path}) != "1") return;
      tk->must({path, "invoke"});
      tk->must({"after", "20", "press"});
    });
    tk->poster().post([&] { tk->must({"press"}); });
    EXPECT_EQ(dialogs->ask_yes_no("Confirm Delete", "Delete custom profile 'a [b]'?"), button == "yes");
  }
}

}  // namespace
}  // namespace ostrimo::gui::tk

// The chats and the user editor as a sysop watching on a small terminal sees
// them: at every look the cursor is in view (whatever is being typed) and
// the rows shown are the local screen's rows around it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door.h"
#include "platform/console_view.h"
#include "platform/pc_keys.h"
#include "support/call_fixture.h"
#include "support/chat_script.h"
#include "support/key_bytes.h"
#include "support/screen_text.h"
#include "support/vterm_screen.h"
#include "term/keys.h"

namespace {
namespace FILE_LOCAL {

// Watchers of 80x20 and 80x24 that check each picture they are sent.
class CheckingViews : public platform::ConsoleView {
 public:
  CheckingViews() {
    for (int rows : {20, 24}) watchers_.emplace_back(rows);
  }
  void render(const platform::TextScreen& screen) override {
    ++looks;
    for (support::ViewWatcher& w : watchers_) {
      w.look(screen);
      const support::CallerTerminal& t = w.terminal();
      const support::ExpectedView e =
          support::expected_view(t.rows(), t.columns(), screen.status_line_shown,
                                 screen.cursor_column(), screen.cursor_row());
      std::string wrong;
      for (int r = 1; r <= e.picture_rows && wrong.empty(); ++r)
        if (t.row_text(r) != support::row_text(screen, e.first_row + r - 1))
          wrong = "row " + std::to_string(e.first_row + r - 1) + " not in its place";
      if (wrong.empty() && (t.cursor_row() != screen.cursor_row() - e.first_row + 1 ||
                            t.cursor_column() != screen.cursor_column()))
        wrong = "the cursor at " + std::to_string(screen.cursor_column()) + "," +
                std::to_string(screen.cursor_row()) + " is not in view";
      if (!wrong.empty() && first_fault.empty())
        first_fault =
            "80x" + std::to_string(t.rows()) + " at look " + std::to_string(looks) + ": " + wrong;
    }
  }
  void suspend() override {}
  void resume() override {}
  int rows() const override { return 20; }

  int looks = 0;
  std::string first_fault;

 private:
  std::vector<support::ViewWatcher> watchers_;
};

class SmallView : public call_test::CallTest {
 protected:
  CheckingViews& start_call(uint8_t attribute) {
    tree.exitinfo().attribute(attribute).status_line(1).location("Springfield");
    tree.config().sysop_name("The Sysop");
    start(19200);
    auto v = std::make_unique<CheckingViews>();
    CheckingViews& views = *v;
    door().dev.view = std::move(v);
    return views;
  }
  // What the sysop types runs inside the key poll; the key after it ends.
  void run(support::ChatScript& script) {
    script.sysop("q");
    EXPECT_EQ(term::read_key(door()), 'q');
  }
};

TEST_F(SmallView, TheLineChatsTypingRowIsInView) {
  CheckingViews& views = start_call(0);  // a plain caller gets the line chat
  support::ChatScript script(*td_);
  script.sysop(support::pc(pc_key::kAltC)).sysop("hello there").caller("hi\r");
  for (int i = 0; i < 30; ++i) script.sysop("line " + std::to_string(i) + "\r");
  script.sysop(support::kEsc);
  run(script);
  EXPECT_GT(views.looks, 30);
  EXPECT_EQ(views.first_fault, "");
}

TEST_F(SmallView, TheSplitChatsLastRowsAreInView) {
  CheckingViews& views = start_call(0x08);  // ANSI: the split-screen chat
  support::ChatScript script(*td_);
  script.sysop(support::pc(pc_key::kAltC));
  for (int i = 0; i < 20; ++i)
    script.sysop("sysop " + std::to_string(i) + "\r").caller("caller " + std::to_string(i) + "\r");
  script.sysop(support::kEsc);
  run(script);
  EXPECT_GT(views.looks, 40);
  EXPECT_EQ(views.first_fault, "");
}

TEST_F(SmallView, EveryFieldOfTheUserEditorIsInView) {
  CheckingViews& views = start_call(0x08);
  support::ChatScript script(*td_);
  script.sysop(support::pc(pc_key::kAltE));
  for (int i = 0; i < 45; ++i) script.sysop("\t");
  script.sysop(support::kEsc);
  run(script);
  EXPECT_GT(views.looks, 45);
  EXPECT_EQ(views.first_fault, "");
}

}  // namespace FILE_LOCAL
}  // namespace

// The built door with the caller on a socket and the sysop's console on a
// second terminal: the sysop edits the caller's record while the caller waits.
#include <gtest/gtest.h>

#include <string>

#include "support/door_call.h"
#include "support/pty.h"
#include "support/vterm_screen.h"

namespace {
namespace FILE_LOCAL {

using support::RaTree;

std::string screen_rows(const support::CallerTerminal& t) {
  std::string all;
  for (int r = 1; r <= t.rows(); ++r) all += t.row_text(r) + "\n";
  return all;
}

class UserEditorCall : public support::DoorCallTest {
 protected:
  support::Pty console;
};

TEST_F(UserEditorCall, TheSysopChangesSecurityAndTimeWhileTheCallerSeesNothing) {
  tree.useron_at(RaTree::Place::none);
  entries = {{"A", 7, "chose A"}};
  menu.slots = {{'A', 10, 5, "Alpha"}};
  start({{"TAVISEL_CONSOLE", console.path}, {"TERM", "xterm"}});

  std::string sysop_bytes;
  ASSERT_TRUE(read_until("Alpha")) << received;
  ASSERT_TRUE(support::read_until(console.master, sysop_bytes, "Alpha")) << sysop_bytes;
  support::CallerTerminal caller_screen;
  caller_screen.feed(received);
  const std::string before = screen_rows(caller_screen);

  // Alt-E, four Tabs to Security, then on to Time remaining, Esc.
  console.type(
      "\x1b"
      "e");
  ASSERT_TRUE(support::read_until(console.master, sysop_bytes, "Edit user")) << sysop_bytes;
  console.type(std::string(4, '\t') + "250" + std::string(30, '\t') + "99");
  console.type("\x1b");
  ASSERT_TRUE(support::read_until(console.master, sysop_bytes, "Save changes")) << sysop_bytes;
  console.type("Y");
  support::read_for(console.master, sysop_bytes, 300);

  // Nothing reached the caller meanwhile.
  std::string during;
  support::read_for(caller, during, 300);
  EXPECT_EQ(during, "");
  caller_screen.feed(during);
  EXPECT_EQ(screen_rows(caller_screen), before);

  // The caller chooses; RA gets the record the sysop kept.
  send("\r");
  EXPECT_EQ(door->wait(), 0);
  hang_up();
  const std::string exitinfo = RaTree::read(tree.exitinfo_path());
  ASSERT_EQ(exitinfo.size(), 2363u);
  EXPECT_EQ(RaTree::read_u16(tree.exitinfo_path(), support::exitinfo::kSecurity), 250);
  EXPECT_EQ(RaTree::read_u16(tree.exitinfo_path(), support::exitinfo::kTimeLimit), 99);
}

}  // namespace FILE_LOCAL
}  // namespace

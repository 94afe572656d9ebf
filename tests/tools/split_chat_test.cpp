// Split-screen chat: the layout for the caller's screen length, typing and
// editing in either window, and the two ways a window scrolls.
#include "tools/split_chat.h"

#include <gtest/gtest.h>

#include "bbs/hot_key_state.h"
#include "bbs/hot_keys.h"
#include "door.h"
#include "platform/pc_keys.h"
#include "support/chat_script.h"
#include "support/key_bytes.h"
#include "support/screen_text.h"
#include "support/started_door.h"
#include "support/vterm_screen.h"

namespace {
namespace FILE_LOCAL {

using support::ChatScript;
using support::pc;
using support::Terminal;

using support::kEsc;
// The caller's terminal's keys.
const std::string kCallerIns = "\x16", kCallerDel = "\x7f";

std::unique_ptr<support::TestDoor> split_door(Terminal terminal, uint16_t screen_length = 24) {
  auto t = support::make_started_door(terminal);
  Door& door = **t;
  door.config.bytes[1374] = 5;
  std::copy_n("Sysop", 5, door.config.bytes.begin() + 1375);
  door.record.set_user_name("Joe Caller");
  door.record.set_screen_length(screen_length);
  return t;
}

// The picture the chat leaves is cleared at its end: look at it from a hot key.
platform::TextScreen seen;
void look(Door& door) { seen = door.screen; }
const std::string kLook = pc(pc_key::kAltX);

// Runs the chat with the script's keys, looks at the screen before the final Esc.
void run(support::TestDoor& t, ChatScript& script) {
  (*t).hot->hot_key_table[pc_key::kAltX] = look;
  script.sysop(kLook).sysop(kEsc);
  EXPECT_EQ(tools::split_chat(*t), tools::ChatResult::ended);
}

// The caller's screen up to the look, as libvterm draws it.
support::CallerTerminal caller_screen(const support::TestDoor& t) {
  support::CallerTerminal caller;
  const std::string& sent = t.link->sent;
  caller.feed(sent.substr(0, sent.rfind("\x1b[2J")));  // without the last clear
  return caller;
}

TEST(SplitChat, LayoutFollowsTheCallersScreenLength) {
  struct Case {
    uint16_t screen_length;
    int sysop_first, sysop_last, middle_bar, caller_first, caller_last;
  } cases[] = {
      {24, 2, 11, 12, 13, 23},
      {15, 2, 7, 8, 9, 15},
      {2, 2, 2, 3, 4, 4},  // a floor of four rows
      {0, 2, 2, 3, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen_length);
    auto t = split_door(Terminal::ansi, c.screen_length);
    const auto w = tools::split_windows(tools::split_rows(**t));
    EXPECT_EQ(w[1].top + 2, c.sysop_first);
    EXPECT_EQ(w[1].bottom + 2, c.sysop_last);
    EXPECT_EQ(w[0].top + 2, c.caller_first);
    EXPECT_EQ(w[0].bottom + 2, c.caller_last);
    ChatScript script(*t);
    script.sysop("S").caller(
        "C`\x0b\x06\x18"
        "c");
    run(*t, script);
    support::CallerTerminal caller = caller_screen(*t);
    EXPECT_EQ(caller.row_text(1).substr(0, 5), "Sysop");
    EXPECT_EQ(caller.cell(80, 1).attr, 112);
    EXPECT_EQ(caller.row_text(c.middle_bar).substr(0, 10), "Joe Caller");
    EXPECT_EQ(caller.cell(80, c.middle_bar).attr, 112);
    EXPECT_EQ(caller.row_text(c.sysop_first).substr(0, 2), "S ");
    EXPECT_EQ(caller.row_text(c.caller_first).substr(0, 3), "Cc ");
    EXPECT_EQ(caller.cell(1, c.caller_first).attr, 3);
    EXPECT_EQ(support::screen_differences(caller, seen, 1, 23), "");
  }
}

std::string eleven_lines() {
  std::string typed;
  for (int i = 0; i <= 10; ++i) typed += "l" + std::to_string(i) + "\r";
  return typed;
}

TEST(SplitChat, AnAnsiWindowScrollsByHalfAndKeepsItsLastSixLines) {
  auto t = split_door(Terminal::ansi);
  ChatScript script(*t);
  script.caller(eleven_lines()).caller("x");
  run(*t, script);
  support::CallerTerminal caller = caller_screen(*t);
  for (int i = 0; i < 6; ++i) {
    const std::string line = "l" + std::to_string(5 + i) + " ";
    EXPECT_EQ(caller.row_text(13 + i).substr(0, line.size()), line);
  }
  EXPECT_EQ(caller.row_text(19).substr(0, 2), "x ");
  for (int row = 20; row <= 23; ++row) EXPECT_EQ(caller.row_text(row), std::string(80, ' '));
  EXPECT_EQ(support::screen_differences(caller, seen, 1, 23), "");
}

// A window of fewer than six lines (a short screen) scrolls by as many as it has.
TEST(SplitChat, AShortAnsiWindowScrollsWithinItself) {
  auto t = split_door(Terminal::ansi, 8);  // sysop rows 2-4, caller rows 6-8
  ChatScript script(*t);
  script.sysop("a\rb\rc\rd").caller("1\r2\r3\r4\r5");
  run(*t, script);
  support::CallerTerminal caller = caller_screen(*t);
  EXPECT_EQ(caller.row_text(2).substr(0, 2), "d ");
  EXPECT_EQ(caller.row_text(3), std::string(80, ' '));
  EXPECT_EQ(caller.row_text(6).substr(0, 2), "4 ");
  EXPECT_EQ(caller.row_text(7).substr(0, 2), "5 ");
  EXPECT_EQ(support::screen_differences(caller, seen, 1, 23), "");
}

TEST(SplitChat, AnAvatarWindowScrollsByOneLine) {
  auto t = split_door(Terminal::avatar);
  ChatScript script(*t);
  script.caller(eleven_lines());
  run(*t, script);
  EXPECT_NE(t->link->sent.find(support::bytes({22, 10, 1, 13, 1, 23, 80})), std::string::npos);
  EXPECT_EQ(support::screen_text(seen, 13, 22), "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\n");
  EXPECT_EQ(seen.cursor_row(), 23);
  EXPECT_EQ(seen.cursor_column(), 1);
}

TEST(SplitChat, EditingKeysForAnsiAndAvatarCallers) {
  for (Terminal terminal : {Terminal::ansi, Terminal::avatar}) {
    SCOPED_TRACE(terminal == Terminal::ansi ? "ANSI" : "AVATAR");
    auto t = split_door(terminal);
    ChatScript script(*t);
    // Del takes the character under the cursor, Backspace the one before it;
    // the caller's DEL is Del too. Ins types between the characters.
    script.sysop("abcdef" + pc(pc_key::kLeft) + pc(pc_key::kLeft) + pc(pc_key::kDelete) + "\b")
        .caller("wxyz\x1b[D\x1b[D" + kCallerDel)
        .pause(300)
        .sysop(pc(pc_key::kHome) + pc(pc_key::kInsert) + "12" + pc(pc_key::kEnd) + "!");
    run(*t, script);
    EXPECT_EQ(support::shown_row(seen, 2), "12abcf!");
    EXPECT_EQ(support::shown_row(seen, 13), "wxz");
    EXPECT_EQ(seen.at(75, 1).ch, 'I');  // the insert mark on the sysop's bar
    EXPECT_EQ(seen.at(75, 1).attr, 112);
    EXPECT_EQ(seen.at(75, 12).ch, ' ');
    if (terminal == Terminal::ansi) {
      EXPECT_EQ(support::screen_differences(caller_screen(*t), seen, 1, 23), "");
    }
  }
}

TEST(SplitChat, TheInsertMarkShowsOnTheBarAboveTheWindow) {
  auto t = split_door(Terminal::ansi);
  ChatScript script(*t);
  script.caller(kCallerIns).sysop(pc(pc_key::kInsert)).sysop(pc(pc_key::kInsert));
  run(*t, script);
  support::CallerTerminal caller = caller_screen(*t);
  EXPECT_EQ(caller.cell(75, 12).ch, 'I');
  EXPECT_EQ(caller.cell(75, 1).ch, ' ');
  EXPECT_EQ(caller.cell(75, 1).attr, 112);
}

TEST(SplitChat, LinesWrapAtColumnSeventyNine) {
  auto t = split_door(Terminal::ansi);
  std::string rights;
  for (int i = 0; i < 90; ++i) rights += "\x1b[C";
  ChatScript script(*t);
  // The partial word moves on; Right stops at column 79, and typing there
  // wraps what stands there.
  script.sysop(std::string(70, 'a') + " bcdefghij").caller(rights + "x");
  run(*t, script);
  support::CallerTerminal caller = caller_screen(*t);
  EXPECT_EQ(caller.row_text(2), std::string(70, 'a') + std::string(10, ' '));
  EXPECT_EQ(caller.row_text(3).substr(0, 10), "bcdefghij ");
  EXPECT_EQ(caller.row_text(13), std::string(80, ' '));
  EXPECT_EQ(caller.row_text(14).substr(0, 2), "x ");
  EXPECT_EQ(support::screen_differences(caller, seen, 1, 23), "");
}

TEST(SplitChat, TheArrowHotKeysAreTheChatsWhileItRuns) {
  auto t = split_door(Terminal::ansi);
  Door& door = **t;
  door.hot->hot_key_table[pc_key::kUp] = bbs::hk_more_time;
  door.hot->hot_key_table[pc_key::kDown] = bbs::hk_less_time;
  const uint16_t time_limit = door.record.time_limit();
  ChatScript script(*t);
  script.sysop("a" + pc(pc_key::kDown) + pc(pc_key::kDown) + "b" + pc(pc_key::kUp) + "c");
  run(*t, script);
  EXPECT_EQ(door.record.time_limit(), time_limit);
  EXPECT_EQ(support::screen_text(seen, 2, 4), "a\n  c\n b\n");
  EXPECT_EQ(door.hot->hot_key_table[pc_key::kUp], bbs::hk_more_time);
  EXPECT_EQ(door.hot->hot_key_table[pc_key::kDown], bbs::hk_less_time);
}

}  // namespace FILE_LOCAL
}  // namespace

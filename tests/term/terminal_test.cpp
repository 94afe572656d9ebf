#include "term/terminal.h"

#include <gtest/gtest.h>

#include "support/key_bytes.h"
#include "support/started_door.h"
#include "support/vterm_screen.h"
#include "term/door_device.h"

namespace {
namespace FILE_LOCAL {

using namespace term;
using support::bytes;
using support::Terminal;

using support::kEsc;

struct Transition {
  Terminal terminal;
  uint8_t from, to;
  std::string sent;
};

TEST(SendAttribute, SendsOnlyWhatChanged) {
  const Transition cases[] = {
      {Terminal::ansi, 0x07, 0x0F, kEsc + "[1m"},
      {Terminal::ansi, 0x0F, 0x07, kEsc + "[0m"},
      {Terminal::ansi, 0x07, 0x1E, kEsc + "[1;33;44m"},
      {Terminal::ansi, 0x1E, 0x17, kEsc + "[0;44m"},
      {Terminal::ansi, 0x07, 0x17, kEsc + "[44m"},
      {Terminal::ansi, 0x17, 0x07, kEsc + "[40m"},
      {Terminal::ansi, 0x07, 0x87, kEsc + "[5m"},
      {Terminal::ansi, 0x8C, 0x0C, kEsc + "[0;1;31m"},
      {Terminal::ansi, 0x07, 0x07, ""},
      {Terminal::avatar, 0x07, 0x1E, bytes({22, 1, 0x1E})},
      {Terminal::avatar, 0x07, 0x87, bytes({22, 2})},
      {Terminal::avatar, 0x07, 0x9E, bytes({22, 1, 0x1E, 22, 2})},
      {Terminal::avatar, 0x87, 0x07, bytes({22, 1, 0x07})},
      {Terminal::plain, 0x07, 0x1E, ""},
  };
  for (const Transition& c : cases) {
    auto t = support::make_term_started_door(c.terminal);
    Door& door = **t;
    door.echo.avatar_insert_mode = true;
    door.term.sent_attribute = c.from;
    door.screen.attribute = c.to;
    send_attribute(door);
    SCOPED_TRACE(testing::Message() << int(c.terminal) << " " << int(c.from) << "->" << int(c.to));
    EXPECT_EQ(t->link->sent, c.sent);
    EXPECT_EQ(door.term.sent_attribute, c.terminal == Terminal::plain ? c.from : c.to);
    if (c.terminal == Terminal::avatar) {
      EXPECT_FALSE(door.echo.avatar_insert_mode);
    }
  }
}

TEST(ColourOperations, ChangeTheLocalAttributeAndSendOnce) {
  auto t = support::make_term_started_door(Terminal::ansi);
  Door& door = **t;
  door.screen.attribute = 0x9F;
  set_foreground(door, 14);
  EXPECT_EQ(door.screen.attribute, 0x1E);
  set_foreground(door, 30);
  EXPECT_EQ(door.screen.attribute, 0x9E);
  set_background(door, 12);  // only the low three bits count
  EXPECT_EQ(door.screen.attribute, 0xCE);
  low_intensity(door);
  EXPECT_EQ(door.screen.attribute, 0xC6);
  high_intensity(door);
  EXPECT_EQ(door.screen.attribute, 0xCE);

  t->link->sent.clear();
  set_foreground(door, 2);
  set_foreground(door, 2);
  EXPECT_EQ(t->link->sent, kEsc + "[0;32;41m");
}

TEST(ColourOperations, StayLocalBeforeStartUpWhileShutOutAndForPlainCallers) {
  for (int variant = 0; variant < 3; ++variant) {
    auto t = support::make_term_started_door(variant == 2 ? Terminal::plain : Terminal::ansi);
    Door& door = **t;
    if (variant == 0) door.call.door_started = false;
    if (variant == 1) door.link.sysop_only = true;
    set_foreground(door, 14);
    EXPECT_EQ(door.screen.attribute, 0x0E);
    EXPECT_EQ(t->link->sent, "") << variant;
    EXPECT_EQ(door.term.sent_attribute, 7) << variant;
  }
}

TEST(SendAttribute, WhileShutOutDropsTheBytesButRecordsTheChange) {
  auto t = support::make_term_started_door(Terminal::ansi);
  (*t)->link.sysop_only = true;
  (*t)->screen.attribute = 0x0F;
  send_attribute(**t);
  EXPECT_EQ(t->link->sent, "");
  EXPECT_EQ((*t)->term.sent_attribute, 0x0F);
}

struct CursorMove {
  Terminal terminal;
  int from_col, from_row, col, row;
  std::string sent;
};

TEST(GotoXy, SendsTheShortestMove) {
  const CursorMove cases[] = {
      {Terminal::ansi, 5, 7, 9, 7, kEsc + "[4C"},
      {Terminal::ansi, 10, 10, 1, 1, kEsc + "[H"},
      {Terminal::ansi, 30, 12, 28, 12, kEsc + "[2D"},
      {Terminal::ansi, 30, 12, 1, 12, kEsc + "[12H"},  // as short as ESC [29D, earlier
      {Terminal::ansi, 1, 5, 1, 3, kEsc + "[3H"},      // as short as ESC [2A, earlier
      {Terminal::ansi, 4, 2, 4, 9, kEsc + "[7B"},
      {Terminal::ansi, 10, 1, 20, 1, kEsc + "[10C"},
      {Terminal::ansi, 5, 5, 20, 1, kEsc + "[;20H"},
      {Terminal::ansi, 5, 5, 20, 14, kEsc + "[14;20H"},
      {Terminal::ansi, 5, 5, 5, 5, ""},
      {Terminal::ansi, 5, 5, 200, 30, kEsc + "[25;80H"},  // clamped
      {Terminal::ansi, 5, 5, 0, 0, kEsc + "[H"},          // 0 counts as 1
      {Terminal::avatar, 5, 5, 6, 5, bytes({22, 6})},
      {Terminal::avatar, 5, 5, 4, 5, bytes({22, 5})},
      {Terminal::avatar, 5, 5, 5, 6, bytes({22, 4})},
      {Terminal::avatar, 5, 5, 5, 4, bytes({22, 3})},
      {Terminal::avatar, 5, 5, 6, 6, bytes({22, 8, 6, 6})},
      {Terminal::plain, 10, 5, 3, 2, "\b\b\b\b\b\b\b"},  // never up
      {Terminal::plain, 1, 1, 4, 3, "\r\n\r\n   "},
  };
  for (const CursorMove& c : cases) {
    auto t = support::make_term_started_door(c.terminal);
    Door& door = **t;
    door.echo.avatar_insert_mode = true;
    door.screen.goto_xy(c.from_col, c.from_row);
    goto_xy(door, static_cast<uint8_t>(c.col), static_cast<uint8_t>(c.row));
    SCOPED_TRACE(testing::Message() << int(c.terminal) << " (" << c.from_col << "," << c.from_row
                                    << ")->(" << c.col << "," << c.row << ")");
    EXPECT_EQ(t->link->sent, c.sent);
    int want_col = std::clamp(c.col, 1, 80), want_row = std::clamp(c.row, 1, 25);
    if (c.terminal == Terminal::plain) want_row = std::max(want_row, c.from_row);
    EXPECT_EQ(door.screen.where_x(), want_col);
    EXPECT_EQ(door.screen.where_y(), want_row);
    if (c.terminal == Terminal::avatar && !c.sent.empty()) {
      EXPECT_FALSE(door.echo.avatar_insert_mode);
    }
  }
}

// A terminal that wraps late keeps its cursor in column 80 after a write
// there; the local cursor has wrapped. The next move must not be relative.
TEST(GotoXy, AfterAWriteIntoColumn80TheNextMoveIsAbsolute) {
  struct Case {
    Terminal terminal;
    std::string written;
    int col, row;
    std::string sent;
  };
  const Case cases[] = {
      {Terminal::ansi, "ABCDEF", 5, 4, kEsc + "[4;5H"},
      {Terminal::ansi, "ABCDEF\r", 1, 5, kEsc + "[5H"},  // a line end leaves the doubt
      {Terminal::ansi, "ABCDEFG", 5, 4, kEsc + "[3C"},   // the next character settles it
      {Terminal::ansi, "ABCDE", 80, 4, kEsc + "[1B"},    // column 79 written: no doubt
      {Terminal::avatar, "ABCDEF", 2, 4, bytes({22, 8, 4, 2})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    auto t = support::make_term_started_door(c.terminal);
    Door& door = **t;
    goto_xy(door, 75, 3);
    door_write(door, c.written);
    t->link->sent.clear();
    goto_xy(door, static_cast<uint8_t>(c.col), static_cast<uint8_t>(c.row));
    EXPECT_EQ(t->link->sent, c.sent);
    // Settled: the move after it is the shortest again.
    if (c.col == 80) continue;
    t->link->sent.clear();
    goto_xy(door, static_cast<uint8_t>(c.col + 1), static_cast<uint8_t>(c.row));
    EXPECT_EQ(t->link->sent, c.terminal == Terminal::ansi ? kEsc + "[1C" : bytes({22, 6}));
  }
}

TEST(GotoXy, LandsOnATerminalThatWrapsLate) {
  auto t = support::make_term_started_door(Terminal::ansi);
  Door& door = **t;
  goto_xy(door, 75, 3);
  door_write(door, "ABCDEF");
  goto_xy(door, 5, 4);
  door_write(door, "x");
  goto_xy(door, 74, 10);
  door_write(door, "\x1b[1;32m123456\x1b[0m");
  goto_xy(door, 1, 11);
  door_write(door, "y");
  support::CallerTerminal caller;  // libvterm as it is
  caller.feed(t->link->sent);
  EXPECT_EQ(caller.cell(5, 4).ch, 'x');
  EXPECT_EQ(caller.cell(1, 11).ch, 'y');
  EXPECT_EQ(support::screen_differences(caller, door.screen, 1, 25), "");
  EXPECT_EQ(caller.cursor_column(), door.screen.cursor_column());
  EXPECT_EQ(caller.cursor_row(), door.screen.cursor_row());
}

// The status line over rows 24-25 (a local call at a small console) holds
// the cursor to row 23; a remote caller's picture keeps all 25 rows.
TEST(GotoXy, StaysOnRow23OnlyWhereTheStatusLineIsOverRows24And25) {
  for (const bool over : {true, false}) {
    auto t = support::make_term_started_door(Terminal::ansi);
    Door& door = **t;
    door.record.set_status_line(2);
    door.screen.status_line_shown = true;
    door.screen.status_over_picture = over;
    door.screen.set_window(1, 1, 80, door.screen.output_bottom());
    goto_xy(door, 1, 25);
    EXPECT_EQ(t->link->sent, kEsc + (over ? "[23H" : "[25H"));
    EXPECT_EQ(door.screen.cursor_row(), over ? 23 : 25);
  }
}

TEST(GotoXy, MovesOnlyLocallyBeforeStartUpOrWhileShutOut) {
  auto t = support::make_term_started_door(Terminal::ansi);
  (*t)->link.sysop_only = true;
  goto_xy(**t, 10, 4);
  EXPECT_EQ(t->link->sent, "");
  EXPECT_EQ((*t)->screen.where_x(), 10);
  EXPECT_EQ((*t)->screen.where_y(), 4);
}

TEST(ClearScreen, SendsTheClearForEachTerminal) {
  const std::string closer = ":\b \b";
  const std::pair<Terminal, std::string> cases[] = {
      {Terminal::ansi, closer + kEsc + "[0;36m" + kEsc + "[2J" + kEsc + "[H"},
      {Terminal::avatar, closer + bytes({22, 1, 3, 12})},
      {Terminal::plain, closer + bytes({22, 1, 3, 12})},
  };
  for (const auto& [terminal, sent] : cases) {
    auto t = support::make_term_started_door(terminal);
    Door& door = **t;
    door.echo.avatar_insert_mode = true;
    door.screen.attribute = 0x1E;
    door.screen.write("junk");
    clear_screen(door);
    EXPECT_EQ(t->link->sent, sent) << int(terminal);
    EXPECT_EQ(door.screen.attribute, 3);
    EXPECT_EQ(door.term.sent_attribute, 3);
    EXPECT_EQ(door.screen.at(1, 1), (platform::Cell{' ', 3}));
    EXPECT_EQ(door.screen.cursor_column(), 1);
    EXPECT_EQ(door.echo.avatar_insert_mode, terminal == Terminal::ansi);
  }
}

TEST(ClearScreen, ClearsOnlyLocallyBeforeStartUp) {
  auto t = support::make_term_started_door(Terminal::ansi);
  (*t)->call.door_started = false;
  (*t)->screen.attribute = 0x1E;
  clear_screen(**t);
  EXPECT_EQ(t->link->sent, "");
  EXPECT_EQ((*t)->screen.attribute, 0x1E);
  EXPECT_EQ((*t)->screen.at(1, 1), (platform::Cell{' ', 0x1E}));
}

TEST(ClearToEol, ClearsBothLines) {
  const std::pair<Terminal, std::string> cases[] = {
      {Terminal::ansi, kEsc + "[K"},
      {Terminal::avatar, bytes({22, 7})},
      {Terminal::plain, std::string(10, ' ')},  // to column 80
  };
  for (const auto& [terminal, sent] : cases) {
    auto t = support::make_term_started_door(terminal);
    Door& door = **t;
    door.screen.write(std::string(80, 'x'));
    door.screen.goto_xy(70, 1);
    clear_to_eol(door);
    EXPECT_EQ(t->link->sent, sent) << int(terminal);
    EXPECT_EQ(door.screen.at(69, 1).ch, 'x');
    EXPECT_EQ(door.screen.at(80, 1).ch, ' ');
    EXPECT_EQ(door.screen.where_x(), terminal == Terminal::plain ? 80 : 70);
  }
}

TEST(RepeatChar, UsesTheAvatarRepeatFromThreeOn) {
  struct Case {
    Terminal terminal;
    uint8_t count;
    std::string sent;
  };
  const Case cases[] = {
      {Terminal::avatar, 3, bytes({25, '-', 3})},
      {Terminal::avatar, 2, "--"},
      {Terminal::ansi, 5, "-----"},
      {Terminal::plain, 0, ""},
  };
  for (const Case& c : cases) {
    auto t = support::make_term_started_door(c.terminal);
    repeat_char(**t, '-', c.count);
    EXPECT_EQ(t->link->sent, c.sent) << int(c.terminal) << " " << int(c.count);
  }
}

TEST(TerminalControl, TheCallersScreenMatchesTheLocalOne) {
  auto t = support::make_term_started_door(Terminal::ansi);
  Door& door = **t;
  clear_screen(door);
  set_foreground(door, 14);
  set_background(door, 1);
  goto_xy(door, 30, 5);
  door_write(door, "Yellow on blue");
  goto_xy(door, 1, 6);
  low_intensity(door);
  door_write(door, "dim");
  goto_xy(door, 10, 2);
  door_write(door, "up here");
  set_foreground(door, 28);  // blinking light red
  set_background(door, 0);
  goto_xy(door, 78, 5);
  door_write(door, "!!");
  goto_xy(door, 35, 5);
  clear_to_eol(door);
  goto_xy(door, 12, 2);
  clear_to_eol(door);
  goto_xy(door, 1, 25);
  door_write(door, "bottom");

  support::CallerTerminal caller;
  caller.feed(t->link->sent);
  EXPECT_EQ(support::screen_differences(caller, door.screen, 1, 25), "");
  EXPECT_EQ(caller.cursor_column(), door.screen.cursor_column());
  EXPECT_EQ(caller.cursor_row(), door.screen.cursor_row());
}

}  // namespace FILE_LOCAL
}  // namespace

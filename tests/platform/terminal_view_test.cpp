/*
 * Checks how an 80x25 screen is drawn on terminals with less room. render_update compares the
 * screen with a ShownScreen, the record of what the terminal already shows, and its bytes go to an
 * emulated terminal whose rows are read back. One ShownScreen therefore belongs to one terminal,
 * and every update has to be fed to it in order. The last test runs a whole TerminalView on a
 * pseudo-terminal, with a pipe for its messages.
 */
#include "platform/linux/terminal_view.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "platform/linux/screen_render.h"
#include "support/pty.h"
#include "support/screen_text.h"
#include "support/vterm_screen.h"

namespace {

using platform::TextScreen;

// Every row different, so that a row drawn in the wrong place shows.
TextScreen numbered_screen() {
  // Column 1 holds the row's letter, a to y, and the others the last digit of their column: row 3
  // starts "c234567890".
  TextScreen s;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      s.put(col, row, {static_cast<uint8_t>(col == 1 ? 'a' + row - 1 : '0' + col % 10), 7});
  return s;
}

TEST(SmallTerminal, ShowsTheStatusRowsAtItsBottomAndAsMuchAboveAsFits) {
  struct Size {
    int columns, rows;
  } sizes[] = {{80, 20}, {60, 25}, {40, 10}, {80, 2}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    TextScreen screen = numbered_screen();
    platform::ShownScreen shown;
    shown.term_rows = size.rows;
    shown.term_columns = size.columns;
    support::CallerTerminal term(size.rows, size.columns);
    std::string out;
    platform::render_update(shown, screen, out);
    term.feed_utf8(out);
    // The last two terminal rows are kept for screen rows 24 and 25. With 20 rows, screen rows 1
    // to 18 come first and 19 to 23 are hidden; with 2 rows nothing is left above and the loop
    // does not run.
    const int above = size.rows >= 25 ? 23 : size.rows - 2;
    for (int r = 1; r <= above; ++r)
      EXPECT_EQ(term.row_text(r), support::row_text(screen, r, 1, size.columns));
    EXPECT_EQ(term.row_text(size.rows - 1), support::row_text(screen, 24, 1, size.columns));
    EXPECT_EQ(term.row_text(size.rows), support::row_text(screen, 25, 1, size.columns));

    // A change in the status line lands at the bottom; one in a hidden row
    // or column sends nothing at all.
    screen.put(2, 24, {'S', 7});
    // Emptied so that out holds the bytes of this update alone.
    out.clear();
    platform::render_update(shown, screen, out);
    term.feed_utf8(out);
    EXPECT_EQ(term.cell(2, size.rows - 1).ch, 'S');
    if (above < 23) {
      screen.put(2, 23, {'H', 7});
      out.clear();
      platform::render_update(shown, screen, out);
      EXPECT_EQ(out, "");
    }
    // Row 1 is visible at the narrow sizes used here, so it is the column alone that keeps this
    // change from being sent.
    if (size.columns < 80) {
      screen.put(80, 1, {'H', 7});
      out.clear();
      platform::render_update(shown, screen, out);
      EXPECT_EQ(out, "");
    }
  }
}

// With the status line off (F10, the user editor) there is nothing to keep at
// the bottom: the rows from the top fill the terminal, and back again.
TEST(SmallTerminal, WithTheStatusLineOffTheRowsFromTheTopFillIt) {
  TextScreen screen = numbered_screen();
  platform::ShownScreen shown;
  shown.term_rows = 24;
  support::CallerTerminal term(24, 80);
  std::string out;
  platform::render_update(shown, screen, out);
  term.feed_utf8(out);
  // With 24 rows, screen row 23 is the one left out: terminal rows 23 and 24 show screen rows 24
  // and 25. Switching the status line off leaves out row 25 instead, so both bottom rows must be
  // redrawn, and again on the way back.
  EXPECT_EQ(term.row_text(23), support::row_text(screen, 24, 1, 80));

  screen.status_line_shown = false;
  out.clear();
  platform::render_update(shown, screen, out);
  term.feed_utf8(out);
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(term.row_text(r), support::row_text(screen, r, 1, 80));

  screen.status_line_shown = true;
  out.clear();
  platform::render_update(shown, screen, out);
  term.feed_utf8(out);
  EXPECT_EQ(term.row_text(22), support::row_text(screen, 22, 1, 80));
  EXPECT_EQ(term.row_text(23), support::row_text(screen, 24, 1, 80));
  EXPECT_EQ(term.row_text(24), support::row_text(screen, 25, 1, 80));
}

TEST(SmallTerminal, TheNoteNamesWhatIsLeftOut) {
  struct Case {
    int columns, rows;
    const char* says;
  } cases[] = {
      {80, 24, "screen row 23 is not shown (row 25 while the status line is off)"},
      {80, 20, "screen rows 19-23 are not shown (rows 21-25 while the status line is off)"},
      {79, 25, "column 80 is not shown"},
      {60, 24, "(row 25 while the status line is off), columns 61-80 are not shown"},
  };
  // The hidden rows run from the terminal's rows minus 1 to 23, or from rows plus 1 to 25 without
  // the status line: for 20 rows, 19-23 and 21-25. A single row is worded in the singular.
  for (const Case& c : cases) {
    const std::string note = platform::small_terminal_note(c.columns, c.rows);
    EXPECT_NE(note.find(c.says), std::string::npos) << note;
  }
}

TEST(TerminalView, ASmallTerminalIsToldOnceAndTheRunsMessagesFollowTheMainScreen) {
  support::Pty pty;
  winsize ws{};
  ws.ws_row = 20;
  ws.ws_col = 80;
  ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &ws), 0);
  int messages[2];
  ASSERT_EQ(pipe(messages), 0);
  {
    platform::TerminalView view(pty.slave);
    view.set_messages_fd(messages[1]);
    TextScreen screen = numbered_screen();
    view.render(screen);
    // A change makes the second render send something, which gives a repeated note the chance to
    // show up.
    screen.put(5, 5, {'x', 7});
    view.render(screen);
    EXPECT_TRUE(view.keep_message(" \xFE No BBS system detected, halting !\r\n"));
  }  // the end of the run: main screen back, then the messages
  // The read loop below stops at end of file, which a pipe reports only when no write end is open;
  // with this one open, read would block.
  close(messages[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(messages[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<size_t>(n));
  close(messages[0]);
  const std::string note = platform::small_terminal_note(80, 20);
  EXPECT_NE(note.find("80x20"), std::string::npos) << note;
  EXPECT_NE(note.find("rows 19-23"), std::string::npos) << note;
  // The note comes first, then the kept message, with the code page 437 byte 0xFE turned into
  // U+25A0 in UTF-8.
  EXPECT_EQ(text, note + "\r\n \u25A0 No BBS system detected, halting !\r\n");

  // Told once, in the title, however often it is drawn.
  std::string sent;
  for (;;) {
    pollfd p{pty.master, POLLIN, 0};
    // No waiting is needed: the view is gone, so all it sent has been written.
    if (poll(&p, 1, 0) <= 0) break;
    ssize_t n = read(pty.master, buf, sizeof buf);
    if (n <= 0) break;
    sent.append(buf, static_cast<size_t>(n));
  }
  size_t first = sent.find(note);
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(sent.find(note, first + 1), std::string::npos);
}

}  // namespace

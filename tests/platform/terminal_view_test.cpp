/*
 * Checks how the 25 by 80 screen and its two status rows are fitted to terminals of other sizes.
 * Screen updates are fed to a simulated terminal, and its rows and cursor are compared with a
 * layout computed here, independently of the renderer. ShownScreen carries what the terminal
 * already shows from one render_update to the next, so it must stay paired with the same terminal.
 * The last test runs a whole TerminalView on a pseudo-terminal and reads what it leaves behind.
 */
#include "platform/linux/terminal_view.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/linux/screen_render.h"
#include "support/pty.h"
#include "support/screen_text.h"
#include "support/vterm_screen.h"

namespace {
namespace FILE_LOCAL {

using platform::TextScreen;

// Every row different, so that a row drawn in the wrong place shows.
TextScreen numbered_screen() {
  TextScreen s;
  // Row 1 begins with 'a' and row 25 with 'y'; the other columns hold the last digit of their
  // number, so column 12 shows '2'.
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      s.put(col, row, {static_cast<uint8_t>(col == 1 ? 'a' + row - 1 : '0' + col % 10), 7});
  return s;
}

// Where each of the view's rows comes from, worked out apart from the
// renderer: the status line below the 25 rows where there is room, else on the
// last rows with the rows around the cursor above it; columns likewise.
struct Expected {
  // Rows and columns count from 1; a status_row of 0 means that no status line is shown.
  int picture_rows, first_row, first_column, status_row;
};
Expected expected_layout(int columns, int rows, bool status, int cursor_column, int cursor_row) {
  Expected e{};
  // 27 rows hold the 25 of the picture and both status rows. With 26 the picture gets 23, the
  // status line takes rows 24 and 25, and row 26 stays blank.
  if (!status)
    e.picture_rows = std::min(rows, 25);
  else
    e.picture_rows = rows >= 27 ? 25 : std::min(rows, 25) - 2;
  e.status_row = status ? e.picture_rows + 1 : 0;
  // Puts the cursor on the last picture row, held within the screen's top and bottom. At 80x24
  // with the status line there are 22 picture rows: cursor row 23 gives min(2, 4), so the picture
  // starts at row 2; cursor row 3 would give -18, which is raised to 1.
  e.first_row = std::max(1, std::min(cursor_row - e.picture_rows + 1, 26 - e.picture_rows));
  const int shown_columns = std::min(columns, 80);
  // The same rule sideways: 60 columns with the cursor in column 70 give min(11, 21), so columns
  // 11 to 70 are shown.
  e.first_column = std::max(1, std::min(cursor_column - shown_columns + 1, 81 - shown_columns));
  return e;
}

TEST(SmallTerminal, EveryTerminalSizeShowsTheRowsAroundTheCursorAndTheStatusLine) {
  const struct Case {
    int columns, rows;
    bool status;
    int cursor_column, cursor_row;
  } cases[] = {
      {80, 27, true, 1, 25}, {80, 30, true, 5, 5},   {80, 26, true, 1, 10},  {80, 25, true, 1, 10},
      {80, 25, true, 1, 23}, {80, 25, true, 1, 25},  {80, 24, true, 1, 23},  {80, 24, true, 80, 1},
      {80, 20, true, 3, 22}, {80, 24, false, 1, 25}, {80, 24, false, 1, 3},  {80, 25, false, 1, 25},
      {60, 25, true, 70, 5}, {60, 24, false, 10, 9}, {40, 10, true, 41, 17}, {80, 3, true, 1, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) +
                 (c.status ? " with the status line, cursor " : ", cursor ") +
                 std::to_string(c.cursor_column) + "," + std::to_string(c.cursor_row));
    TextScreen screen = numbered_screen();
    screen.status_line_shown = c.status;
    for (int col = 1; col <= 80; ++col) {
      screen.put_status(col, 1, {static_cast<uint8_t>(col == 1 ? 'U' : 'u'), 0x1F});
      screen.put_status(col, 2, {static_cast<uint8_t>(col == 1 ? 'L' : 'l'), 0x1F});
    }
    // First drawn with the cursor at the top, then moved: the update alone
    // must bring the terminal to the new picture.
    screen.set_cursor_absolute(1, 1);
    platform::ShownScreen shown;
    // The size has to be set before the first update, since the layout depends on it.
    shown.term_rows = c.rows;
    shown.term_columns = c.columns;
    support::CallerTerminal term(c.rows, c.columns);
    std::string out;
    platform::render_update(shown, screen, out);
    term.feed_utf8(out);
    screen.set_cursor_absolute(c.cursor_column, c.cursor_row);
    // The terminal has already been fed the first drawing, so it must now get the difference
    // alone.
    out.clear();
    platform::render_update(shown, screen, out);
    term.feed_utf8(out);

    const Expected e = expected_layout(c.columns, c.rows, c.status, c.cursor_column, c.cursor_row);
    const int shown_columns = std::min(c.columns, 80);
    // Nothing is drawn below row 27, the picture and status line together, so taller terminals are
    // compared down to there.
    for (int r = 1; r <= std::min(c.rows, 27); ++r) {
      std::string want;
      // The status rows are numbered 24 and 25 in the screen model wherever they land on the
      // terminal, and they are shifted sideways together with the picture.
      if (e.status_row && (r == e.status_row || r == e.status_row + 1))
        want = support::status_text(screen, r == e.status_row ? 24 : 25, e.first_column,
                                    e.first_column + shown_columns - 1);
      else if (r <= e.picture_rows)
        want = support::row_text(screen, e.first_row + r - 1, e.first_column,
                                 e.first_column + shown_columns - 1);
      else
        want = std::string(static_cast<size_t>(shown_columns), ' ');
      EXPECT_EQ(term.row_text(r).substr(0, static_cast<size_t>(shown_columns)), want)
          << "terminal row " << r;
    }
    if (e.picture_rows > 0) {
      // On 40x10 with the cursor at 41,17 the picture starts at column 2, row 10, so the
      // terminal's cursor belongs at column 40, row 8.
      EXPECT_EQ(term.cursor_row(), c.cursor_row - e.first_row + 1);
      EXPECT_EQ(term.cursor_column(), c.cursor_column - e.first_column + 1);
    }

    // A change in a row out of view sends nothing.
    if (e.first_row > 1) {
      screen.put(2, 1, {'H', 7});
      out.clear();
      platform::render_update(shown, screen, out);
      EXPECT_EQ(out, "");
    }
  }
}

TEST(SmallTerminal, TheNoteNamesWhatIsLeftOut) {
  struct Case {
    int columns, rows;
    const char* says;
  } cases[] = {
      {80, 24, "of the caller's 25 rows the 22 around the cursor are shown above it (24 while"},
      {80, 20, "the 18 around the cursor"},
      {79, 25, "of the 80 columns the 79 around the cursor are shown"},
      {60, 24, "(24 while the status line is off), of the 80 columns the 60 around"},
  };
  for (const Case& c : cases) {
    const std::string note = platform::small_terminal_note(c.columns, c.rows);
    EXPECT_NE(note.find(c.says), std::string::npos) << note;
  }
}

TEST(TerminalView, ASmallTerminalIsToldOnceAndTheRunsMessagesFollowTheMainScreen) {
  support::Pty pty;
  // Rows come first here, columns first in small_terminal_note.
  pty.set_size(20, 80);
  int messages[2];
  ASSERT_EQ(pipe(messages), 0);
  {
    platform::TerminalView view(pty.slave);
    // A pipe stands in for the place where messages go, so they can be told apart from the screen
    // output on the pty.
    view.set_messages_fd(messages[1]);
    TextScreen screen = numbered_screen();
    view.render(screen);
    screen.put(5, 5, {'x', 7});
    view.render(screen);
    EXPECT_TRUE(view.keep_message(" \xFE No BBS system detected, halting !\r\n"));
  }  // the end of the run: main screen back, then the messages
  // The loop below reads until end of file, which a pipe reports once its write end is closed;
  // left open, the read would block.
  close(messages[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(messages[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<size_t>(n));
  close(messages[0]);
  const std::string note = platform::small_terminal_note(80, 20);
  EXPECT_NE(note.find("80x20"), std::string::npos) << note;
  EXPECT_NE(note.find("the 18 around the cursor"), std::string::npos) << note;
  // The note comes before the kept message, and the code page 437 byte 0xFE arrives as the UTF-8
  // square U+25A0.
  EXPECT_EQ(text, note + "\r\n \u25A0 No BBS system detected, halting !\r\n");

  // Told once, in the title, however often it is drawn.
  std::string sent;
  for (;;) {
    // No waiting is needed: the view is already destroyed, so its output is complete.
    pollfd p{pty.master, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    ssize_t n = read(pty.master, buf, sizeof buf);
    if (n <= 0) break;
    sent.append(buf, static_cast<size_t>(n));
  }
  size_t first = sent.find(note);
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(sent.find(note, first + 1), std::string::npos);
}

}  // namespace FILE_LOCAL
}  // namespace

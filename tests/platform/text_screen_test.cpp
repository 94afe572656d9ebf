/*
 * Exercises the in-memory text screen: writing, cursor moves and line operations within a window.
 * goto_xy, where_x and where_y count from the window's corner, while at, put and the cursor_
 * getters use whole-screen positions.
 */
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include "support/screen_text.h"

namespace {
namespace FILE_LOCAL {

using platform::TextScreen;

TEST(TextScreen, WritesWrapAtTheWindowEdgeAndScrollInsideIt) {
  TextScreen s;
  s.set_window(1, 1, 80, 23);
  s.put(1, 24, {'S', 0x70});
  s.goto_xy(79, 23);
  s.attribute = 0x1E;
  // a and b fill columns 79 and 80 of row 23; c needs a new line, so the window scrolls and c
  // lands in column 1.
  s.write("abc");
  EXPECT_EQ(support::row_text(s, 22, 79, 80), "ab");  // scrolled up one line
  EXPECT_EQ(support::row_text(s, 23, 1, 2), "c ");
  EXPECT_EQ(s.at(1, 23).attr, 0x1E);
  EXPECT_EQ(s.at(1, 24).ch, 'S');  // rows outside the window untouched
  EXPECT_EQ(s.where_x(), 2);
  EXPECT_EQ(s.where_y(), 23);
}

TEST(TextScreen, ControlCharactersMoveTheCursorOnly) {
  TextScreen s;
  // Backspace moves without erasing: X replaces a, and b stays.
  s.write("ab\b\bX\r\nY\a");
  EXPECT_EQ(support::row_text(s, 1, 1, 2), "Xb");
  EXPECT_EQ(support::row_text(s, 2, 1, 1), "Y");
  EXPECT_EQ(s.bells, 1);
  s.goto_xy(1, 2);
  s.write("\b");
  EXPECT_EQ(s.where_x(), 1);
}

TEST(TextScreen, GotoOutsideTheWindowIsIgnored) {
  TextScreen s;
  s.set_window(10, 5, 20, 10);
  // The window starts at 10,5, so 3,2 within it is 12,6 on the screen.
  s.goto_xy(3, 2);
  EXPECT_EQ(s.cursor_column(), 12);
  EXPECT_EQ(s.cursor_row(), 6);
  // The window is 11 columns wide, so column 12 is outside and the cursor stays.
  s.goto_xy(12, 1);
  EXPECT_EQ(s.cursor_column(), 12);
}

TEST(TextScreen, ClearAndLineOperationsStayInTheWindow) {
  TextScreen s;
  s.write("line1\r\nline2\r\nline3");
  s.goto_xy(3, 2);
  s.clear_to_eol();
  EXPECT_EQ(support::row_text(s, 2, 1, 5), "li   ");
  s.goto_xy(1, 1);
  s.delete_line();
  EXPECT_EQ(support::screen_text(s, 1, 2, 1, 5), "li\nline3\n");
  s.insert_line();
  EXPECT_EQ(support::screen_text(s, 1, 2, 1, 5), "\nli\n");
  s.attribute = 0x17;
  s.clear();
  EXPECT_EQ(s.at(80, 25), (platform::Cell{' ', 0x17}));
  EXPECT_EQ(s.where_x(), 1);
}

}  // namespace FILE_LOCAL
}  // namespace

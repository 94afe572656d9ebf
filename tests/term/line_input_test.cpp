/*
 * Runs edit_line on a started ANSI door and checks the edited string, the code that ended the
 * input, and what both sides see. A test queues its keys first, on the sysop's keyboard or the
 * caller's link, because edit_line reads them until one belongs to the ending set, changing the
 * string in place. The door's screen is then read directly, and in the table tests the bytes on
 * the link are replayed into a CallerTerminal so that both pictures and cursors can be compared.
 * Options that steer the editor live in the door and must be set before the call.
 */
#include "term/line_input.h"

#include <gtest/gtest.h>

#include <string>

#include "support/screen_text.h"
#include "support/started_door.h"
#include "support/vterm_screen.h"
#include "term/terminal.h"

namespace {
namespace FILE_LOCAL {

using support::bytes;
using support::Terminal;
using term::edit_line;
using term::key_range;
using term::key_set;
using term::KeySet;

// Extended keys arrive as two bytes, a zero and then the key's scan code. They are built from
// numbers because a zero byte inside a plain string literal would end the string there.
const std::string Up = bytes({0, 72}), Down = bytes({0, 80}), Left = bytes({0, 75}),
                  Right = bytes({0, 77}), Home = bytes({0, 71}), End = bytes({0, 79}),
                  Ins = bytes({0, 82}), Del = bytes({0, 83}), ShiftTab = bytes({0, 15}),
                  CtrlLeft = bytes({0, 115}), CtrlRight = bytes({0, 116});
const std::string CtrlV = "\x16", CtrlY = "\x19", Esc = "\x1b";
// A visible fill that differs from a blank, so a check can tell the unused part of the field from
// the screen beyond it.
constexpr char kFill = '\xb0';

// Counts BEL bytes among those sent to the caller; a refused key shows up here as one.
size_t bells_in(const std::string& sent) {
  size_t n = 0;
  for (char c : sent) n += c == '\a';
  return n;
}

// Switches the text codes off where the door can do so.

TEST(EditLine, KeysEditTheValueAndEndTheInput) {
  // One run of the editor: the starting value and keys, then the expected value, ending code and
  // bells. The fields with defaults are named only by the cases that differ from them.
  struct Case {
    const char* what;
    std::string text;
    uint8_t width;
    std::string keys;  // typed on the sysop's keyboard
    std::string result;
    uint8_t code;
    size_t bells = 0;
    // Reaching an edge or filling the field ends the input only if its code is listed here.
    // Otherwise Left at the start is just ignored, and a full field waits for Enter.
    std::string more_ending = "";  // ending codes besides Enter and Esc
    bool at_end = true, insert = true, first_clears = true;
    // The backtick lies inside this range and is still refused in the table below, so that refusal
    // comes from a rule of its own and not from the allowed set.
    KeySet allowed = key_range(32, 127);
  };
  // The cursor starts behind the value unless at_end is off. With "abcde" in width 5 and overwrite
  // on, Left puts the cursor on the e, x replaces it, and y finds no position left and beeps,
  // which gives "abcdx" and one bell. In "ab  cd" the first Ctrl-Left stops at the c and the
  // second crosses both blanks to the a, so X yields "Xab  cd".
  const Case cases[] = {
      {.what = "the first key replaces the value",
       .text = "hello",
       .width = 10,
       .keys = "a\r",
       .result = "a",
       .code = 13},
      {.what = "Right first keeps it",
       .text = "hello",
       .width = 10,
       .keys = Right + "a\r",
       .result = "helloa",
       .code = 13},
      {.what = "Left first inserts before the last",
       .text = "hello",
       .width = 10,
       .keys = Left + "a\r",
       .result = "hellao",
       .code = 13},
      {.what = "the first key option off",
       .text = "hello",
       .width = 10,
       .keys = "a\r",
       .result = "helloa",
       .code = 13,
       .first_clears = false},
      {.what = "the first key fills a full field anew",
       .text = "abcde",
       .width = 5,
       .keys = "x\r",
       .result = "x",
       .code = 13},
      {.what = "insert into a full field beeps",
       .text = "abcde",
       .width = 5,
       .keys = Left + "x\r",
       .result = "abcde",
       .code = 13,
       .bells = 1},
      {.what = "overwrite in the last position fills it",
       .text = "abcde",
       .width = 5,
       .keys = Left + "x",
       .result = "abcdx",
       .code = term::kEndFull,
       .more_ending = "\x06",
       .insert = false},
      {.what = "past the last position nothing goes in",
       .text = "abcde",
       .width = 5,
       .keys = Left + "xy\r",
       .result = "abcdx",
       .code = 13,
       .bells = 1,
       .insert = false},
      {.what = "insert up to the last position",
       .text = "abc",
       .width = 5,
       .keys = Right + "de",
       .result = "abcde",
       .code = term::kEndFull,
       .more_ending = "\x06"},
      {.what = "Left at the start ends",
       .text = "hello",
       .width = 10,
       .keys = Left,
       .result = "hello",
       .code = term::kEndLeftEdge,
       .more_ending = "\x04",
       .at_end = false},
      {.what = "Left at the start does nothing else",
       .text = "hello",
       .width = 10,
       .keys = Left + "z\r",
       .result = "zhello",
       .code = 13,
       .at_end = false},
      {.what = "Right at the end ends",
       .text = "hello",
       .width = 10,
       .keys = Right,
       .result = "hello",
       .code = term::kEndRightEdge,
       .more_ending = "\x05"},
      {.what = "Up",
       .text = "a",
       .width = 10,
       .keys = Up,
       .result = "a",
       .code = term::kEndUp,
       .more_ending = "\x01\x02\x03"},
      {.what = "Down",
       .text = "a",
       .width = 10,
       .keys = Down,
       .result = "a",
       .code = term::kEndDown,
       .more_ending = "\x01\x02\x03"},
      {.what = "Shift-Tab",
       .text = "a",
       .width = 10,
       .keys = ShiftTab,
       .result = "a",
       .code = term::kEndShiftTab,
       .more_ending = "\x01\x02\x03"},
      {.what = "Up does not end unless asked",
       .text = "a",
       .width = 10,
       .keys = Up + Down + "\r",
       .result = "a",
       .code = 13},
      {.what = "Ctrl-Y empties the field",
       .text = "hello",
       .width = 10,
       .keys = CtrlY + "ab\r",
       .result = "ab",
       .code = 13},
      {.what = "Ctrl-Y from the start",
       .text = "hello",
       .width = 10,
       .keys = CtrlY + "q\r",
       .result = "q",
       .code = 13,
       .at_end = false},
      {.what = "backspace",
       .text = "hello",
       .width = 10,
       .keys = "\b\b\r",
       .result = "hel",
       .code = 13},
      {.what = "backspace at the start",
       .text = "hello",
       .width = 10,
       .keys = "\b\r",
       .result = "hello",
       .code = 13,
       .at_end = false},
      {.what = "Del",
       .text = "hello",
       .width = 10,
       .keys = Del + Del + "\r",
       .result = "llo",
       .code = 13,
       .at_end = false},
      {.what = "Del at the end",
       .text = "hello",
       .width = 10,
       .keys = Del + "\r",
       .result = "hello",
       .code = 13},
      {.what = "Home",
       .text = "hello",
       .width = 10,
       .keys = Home + "x\r",
       .result = "xhello",
       .code = 13},
      {.what = "End",
       .text = "hello",
       .width = 10,
       .keys = Home + End + "x\r",
       .result = "hellox",
       .code = 13},
      {.what = "Ins switches to overwrite",
       .text = "hello",
       .width = 10,
       .keys = Ins + Home + "x\r",
       .result = "xello",
       .code = 13},
      {.what = "Ctrl-V too",
       .text = "hello",
       .width = 10,
       .keys = CtrlV + Home + "x\r",
       .result = "xello",
       .code = 13},
      {.what = "Ins back to insert",
       .text = "hello",
       .width = 10,
       .keys = Ins + Home + "x\r",
       .result = "xhello",
       .code = 13,
       .insert = false},
      {.what = "Ctrl-Left to the last word",
       .text = "one two three",
       .width = 20,
       .keys = CtrlLeft + "X\r",
       .result = "one two Xthree",
       .code = 13},
      {.what = "Ctrl-Left twice",
       .text = "one two three",
       .width = 20,
       .keys = CtrlLeft + CtrlLeft + "X\r",
       .result = "one Xtwo three",
       .code = 13},
      {.what = "Ctrl-Left over blanks to the start",
       .text = "ab  cd",
       .width = 20,
       .keys = CtrlLeft + CtrlLeft + "X\r",
       .result = "Xab  cd",
       .code = 13},
      {.what = "Ctrl-Right to the next word",
       .text = "ab  cd",
       .width = 20,
       .keys = CtrlRight + "X\r",
       .result = "ab  Xcd",
       .code = 13,
       .at_end = false},
      {.what = "Ctrl-Right to the end",
       .text = "one two three",
       .width = 20,
       .keys = CtrlRight + CtrlRight + CtrlRight + CtrlRight + "X\r",
       .result = "one two threeX",
       .code = 13,
       .at_end = false},
      {.what = "a backtick is refused",
       .text = "hello",
       .width = 10,
       .keys = "`\r",
       .result = "hello",
       .code = 13,
       .bells = 1},
      {.what = "a key not allowed beeps",
       .text = "12",
       .width = 10,
       .keys = "a3\r",
       .result = "123",
       .code = 13,
       .bells = 1,
       .allowed = key_range('0', '9')},
      {.what = "an ending key does not beep",
       .text = "hello",
       .width = 10,
       .keys = Esc,
       .result = "hello",
       .code = 27},
      {.what = "the value is cut to the width",
       .text = "abcdefgh",
       .width = 5,
       .keys = "\r",
       .result = "abcde",
       .code = 13},
      {.what = "a field of no width takes nothing",
       .text = "",
       .width = 0,
       .keys = "x\r",
       .result = "",
       .code = 13,
       .bells = 1},
  };
  for (const Case& c : cases) {
    // A new door for each case keeps sent bytes, bells and a changed insert mode from reaching the
    // next one.
    auto t = support::make_term_started_door(Terminal::ansi);
    Door& door = **t;
    door.display.edit_cursor_at_end = c.at_end;
    door.display.edit_insert_default = c.insert;
    door.display.edit_first_key_clears = c.first_clears;
    // The keys must finish with one that ends the input under this case's ending set, since
    // nothing more is typed once edit_line runs.
    t->keyboard->type(c.keys);
    // The editor writes into the string it is given, and the case is const, so it works on a copy.
    std::string text = c.text;
    uint8_t code =
        edit_line(door, text, c.width, c.allowed, key_set("\r\x1b" + c.more_ending), kFill);
    EXPECT_EQ(text, c.result) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(bells_in(t->link->sent), c.bells) << c.what;
    // Both screens show the value, then fill to the width; the cursor is in the field.
    const int shown = c.width;
    // Reads one column more than the width to prove that the fill stops there: "hello" in width 10
    // must show five fill characters and then a blank. The expected result may not be longer than
    // the width, because the subtraction is unsigned and would wrap to a huge count.
    EXPECT_EQ(support::row_text(door.screen, 1, 1, shown + 1),
              c.result + std::string(shown - c.result.size(), kFill) + " ")
        << c.what;
    // Replaying everything sent rebuilds the caller's picture independently of the door's screen.
    support::CallerTerminal caller;
    caller.feed(t->link->sent);
    EXPECT_EQ(support::screen_differences(caller, door.screen, 1, 1), "") << c.what;
    EXPECT_EQ(caller.cursor_column(), door.screen.cursor_column()) << c.what;
  }
}

// The field starts at column 5 of row 3, so an editor that took column 1 as its origin would fail.
// In "one two" the word-left key goes to the t, X is inserted, Del removes the t, word-right goes
// to the end, and Y is typed and taken back. That leaves "one Xwo", 7 characters, with the cursor
// on 5 + 7 = 12. The last case ends with Esc and still returns the emptied value: Esc does not
// restore the old one.
TEST(EditLine, EitherSideTypesIntoTheSameFieldOnBothScreens) {
  struct Case {
    const char* what;
    std::string remote, local;
    std::string text;
    // Column 5 plus the length of the resulting text, as every case ends with the cursor behind
    // the value.
    int cursor_column;
  };
  // Ctrl-A, X, DEL, Ctrl-F, Y, backspace, Enter: the caller's control keys
  // arrive as the sysop's extended keys.
  const Case cases[] = {
      {"the caller", "\x01X\x7f\x06Y\b\r", "", "one Xwo", 12},
      {"the sysop", "", CtrlLeft + "X" + Del + CtrlRight + "Y\b\r", "one Xwo", 12},
      {"the caller's Ctrl-Y", "\x19\x1b", "", "", 5},
  };
  for (const Case& c : cases) {
    auto t = support::make_term_started_door(Terminal::ansi);
    Door& door = **t;
    // Must come before the call, since the field is drawn from the cursor's position.
    term::goto_xy(door, 5, 3);
    // One of the two strings is empty in each case, so the input comes from a single side.
    t->link->arrive(c.remote);
    t->keyboard->type(c.local);
    std::string text = "one two";
    edit_line(door, text, 12, key_range(32, 127), key_set("\r\x1b"), kFill);
    EXPECT_EQ(text, c.text) << c.what;
    // Columns 1-4 are blank, 5-16 hold the field of 12, and 17-18 are blank again, which shows
    // that nothing spilled out on either side.
    EXPECT_EQ(support::row_text(door.screen, 3, 1, 18),
              "    " + c.text + std::string(12 - c.text.size(), kFill) + "  ")
        << c.what;
    EXPECT_EQ(door.screen.cursor_column(), c.cursor_column) << c.what;
    EXPECT_EQ(door.screen.cursor_row(), 3) << c.what;
    support::CallerTerminal caller;
    caller.feed(t->link->sent);
    // Rows 1-4 take in the neighbours of row 3, so stray output above or below the field would be
    // noticed as well.
    EXPECT_EQ(support::screen_differences(caller, door.screen, 1, 4), "") << c.what;
    EXPECT_EQ(caller.cursor_column(), c.cursor_column) << c.what;
    EXPECT_EQ(caller.cursor_row(), 3) << c.what;
  }
}

// Enter is the only key, so the value must come back exactly as it went in; the doubling done for
// the display may not leak into the string.
TEST(EditLine, ABacktickInTheValueIsShownNotRunAsACode) {
  auto t = support::make_term_started_door(Terminal::ansi);
  t->keyboard->type("\r");
  std::string text = "a`b";
  edit_line(**t, text, 10, key_range(32, 127), key_set("\r"), kFill);
  EXPECT_EQ(text, "a`b");
  // Doubled on its way in, so the text codes show the caller one.
  EXPECT_EQ(t->link->sent.substr(0, 3), "a`b");
}

TEST(EditLine, ABacktickCanBeTypedWhileTextCodesAreOff) {
  auto t = support::make_term_started_door(Terminal::ansi);
  (*t)->codes.text_codes_enabled = false;
  // Right goes first so that the backtick is added behind the "a", even where a first typed key
  // would replace the value.
  t->keyboard->type(Right + "`\r");
  std::string text = "a";
  edit_line(**t, text, 10, key_range(32, 127), key_set("\r"), kFill);
  EXPECT_EQ(text, "a`");
  // The same key costs a bell in the table above, where text codes were left as the door starts
  // with them.
  EXPECT_EQ(bells_in(t->link->sent), 0u);
}

}  // namespace FILE_LOCAL
}  // namespace

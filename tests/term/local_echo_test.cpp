/*
 * Feeds text with AVATAR and ANSI commands through term::avatar_filter and term::local_echo, then
 * checks the local screen and the bytes that went to the caller. The filter holds a command back
 * until it is complete and then sends and draws it itself; what it returns is sent and echoed by
 * the fixture's write(). Half-read commands, insert mode, colours and the cursor persist in the
 * door between writes, so table tests take a new door per case, then set the caller's mode, the
 * status page and the cursor before writing. The later tests replay the sent bytes into a
 * CallerTerminal and compare it with the local screen.
 */
#include "term/local_echo.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/screen_text.h"
#include "support/test_door.h"
#include "support/vterm_screen.h"

namespace {
namespace FILE_LOCAL {

using platform::Cell;
using platform::TextScreen;

// Takes numbers so that zero bytes and values above 127 can stand in a command; each is narrowed
// to one char with its bits kept.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Google Test builds a new fixture for every TEST_F, so tests share no door. The accessors return
// references into the door that t_ owns.
class LocalEcho : public ::testing::Test {
 protected:
  void SetUp() override { fresh_door(); }

  // A new door with an open line, as every test starts with; the cases of a
  // table each take one.
  void fresh_door() {
    // The assignment destroys the previous door, so a reference got from door(), screen() or
    // sent() must not be kept across this call.
    t_ = support::make_term_test_door();
    door().link.fossil_port = 0;     // an open line, so that the caller gets bytes
    door().call.avatar_mode = true;  // the commands reach the caller as they are
  }

  Door& door() { return **t_; }
  TextScreen& screen() { return door().screen; }
  std::string& sent() { return t_->link->sent; }

  // Runs text through the filter, to the caller and into the echo, as the
  // door text device does (text codes play no part here).
  void write(std::string_view text) {
    // One byte at a time, because the filter keeps its place inside a command between calls.
    for (char c : text) {
      // Empty while a command is being collected. It can also hold several bytes, as when an
      // unknown command is given back as text or a repeated pattern is written out.
      std::string passed = term::avatar_filter(door(), static_cast<uint8_t>(c));
      // Sent before the next byte is filtered: a command completed there goes to the link from
      // inside the filter, and earlier text must already be ahead of it.
      t_->link->send(passed);
      for (char p : passed) term::local_echo(door(), static_cast<uint8_t>(p));
    }
  }

  // A caller whose terminal speaks ANSI but not AVATAR.
  void ansi_caller() {
    // fresh_door() turns AVATAR on, so this has to follow it and not come before.
    door().call.avatar_mode = false;
    door().call.ansi_mode = true;
    door().call.door_started = true;
  }

  // Confines output to rows 1-23 as a shown status page does.
  // A status page over rows 24-25, as on a local call at a small console.
  void show_status_page() {
    door().record.set_status_line(1);
    screen().status_line_shown = true;
    // Without this flag a shown status line takes no rows from the picture; the fill area test
    // relies on that difference.
    screen().status_over_picture = true;
    screen().set_window(1, 1, 80, 23);
  }

  // Puts letters everywhere: column c of row r holds 'A' + (c + r - 2) mod 26.
  void fill_letters() {
    // Written straight into the screen, so sent() stays empty. (1, 1) holds A and (3, 2) holds 'A'
    // + 3 = D. Neighbours to the right and below are one letter on, so a shift by one row or
    // column changes what is read.
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        screen().put(c, r, Cell{static_cast<uint8_t>('A' + (c + r - 2) % 26), 7});
  }

  std::string row(int r, int from = 1, int to = 80) {
    return support::row_text(screen(), r, from, to);
  }

  std::pair<int, int> cursor() { return {screen().where_x(), screen().where_y()}; }

  std::unique_ptr<support::TestDoor> t_;
};

// ---- AVATAR ----

TEST_F(LocalEcho, SetAttributeAndBlinkNoteTheCallersColour) {
  // The set-colour command drops the blink bit: 0x9F becomes 0x1F on the screen and in
  // sent_attribute. The caller still gets the 0x9F as it was written.
  write(bytes({22, 1, 0x9F}) + "a");
  EXPECT_EQ(screen().attribute, 0x1F);
  EXPECT_EQ(door().term.sent_attribute, 0x1F);
  EXPECT_EQ(screen().at(1, 1), (Cell{'a', 0x1F}));
  // Command 2 adds blink to the current colour, 0x1F + 0x80 = 0x9F.
  write(bytes({22, 2}) + "b");
  EXPECT_EQ(screen().at(2, 1), (Cell{'b', 0x9F}));
  EXPECT_EQ(door().term.sent_attribute, 0x9F);
  EXPECT_EQ(sent(), bytes({22, 1, 0x9F}) + "a" + bytes({22, 2}) + "b");
}

TEST_F(LocalEcho, FilterPassesTextAndHoldsCommandsBackUntilComplete) {
  EXPECT_EQ(term::avatar_filter(door(), 'x'), "x");
  EXPECT_EQ(term::avatar_filter(door(), 22), "");
  EXPECT_EQ(term::avatar_filter(door(), 8), "");
  EXPECT_EQ(term::avatar_filter(door(), 3), "");
  EXPECT_TRUE(sent().empty());
  // The fourth byte completes the command. The filter returns nothing even now, since it has sent
  // all four bytes itself.
  EXPECT_EQ(term::avatar_filter(door(), 4), "");
  EXPECT_EQ(sent(), bytes({22, 8, 3, 4}));
  // The command carries the row before the column, so 3, 4 lands on column 4 of row 3.
  EXPECT_EQ(cursor(), std::make_pair(4, 3));
}

TEST_F(LocalEcho, UnknownCommandByteIsText) {
  // 22 is in the list because a second 22 does not open a new command: both bytes come out as
  // text, and the z after them passes at once.
  for (int second : {0, 15, 22, 24, 26, 200}) {
    SCOPED_TRACE(second);
    EXPECT_EQ(term::avatar_filter(door(), 22), "");
    EXPECT_EQ(term::avatar_filter(door(), static_cast<uint8_t>(second)), bytes({22, second}));
    EXPECT_EQ(term::avatar_filter(door(), 'z'), "z");
  }
  // Through write() the two returned bytes are drawn as characters, one cell each, and not acted
  // on as controls.
  write(bytes({22, 15}));
  EXPECT_EQ(screen().at(1, 1).ch, 22);
  EXPECT_EQ(screen().at(2, 1).ch, 15);
}

TEST_F(LocalEcho, ClearScreenIsCyanForEveryCaller) {
  struct Caller {
    const char* what;
    bool avatar, ansi;
    std::string sent;
  };
  // A form feed is a command of its own and becomes a colour change plus a clear. The AVATAR form
  // sets attribute 3 and then sends 12, while the ANSI form says the same with 36 for cyan and
  // homes the cursor.
  const Caller callers[] = {
      {"avatar", true, false, bytes({22, 1, 3, 12})},
      {"plain", false, false, bytes({22, 1, 3, 12})},         // as clear_screen sends it
      {"ansi", false, true, "\x1b[4l\x1b[36m\x1b[2J\x1b[H"},  // insert mode ends too
  };
  for (const Caller& c : callers) {
    fresh_door();
    SCOPED_TRACE(c.what);
    door().call.avatar_mode = c.avatar;
    door().call.ansi_mode = c.ansi;
    door().call.door_started = true;
    fill_letters();
    // The cursor is moved away and insert mode switched on so that the checks below prove the
    // clear resets both.
    screen().goto_xy(30, 10);
    door().echo.avatar_insert_mode = true;
    write("\x0C");
    EXPECT_EQ(sent(), c.sent);
    EXPECT_EQ(screen().at(80, 25), (Cell{' ', 3}));
    EXPECT_EQ(screen().attribute, 3);
    EXPECT_EQ(door().term.sent_attribute, 3);
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
    EXPECT_FALSE(door().echo.avatar_insert_mode);
  }
}

TEST_F(LocalEcho, ClearScreenKeepsTheStatusRows) {
  fill_letters();
  show_status_page();
  write("\x0C");
  EXPECT_EQ(screen().at(1, 23), (Cell{' ', 3}));
  // Column 1 of row 24 held 'A' + 23 = X, which the clear may not touch.
  EXPECT_EQ(screen().at(1, 24).ch, 'X');
}

// A starting position, one command, and the position expected after it; status_page limits the
// picture to 23 rows.
struct EchoMove {
  int x, y;
  std::string command;
  int to_x, to_y;
  bool status_page;
};

TEST_F(LocalEcho, AvatarCursorMovesStayInTheWindow) {
  // Commands 3 to 6 move up, down, left and right and stop at the edge. Command 8 with a position
  // outside the picture is ignored altogether: 8, 24, 1 under a status page leaves the cursor on
  // (5, 5) and does not go to row 23.
  const std::vector<EchoMove> moves = {
      {5, 5, bytes({22, 3}), 5, 4, false},           {5, 1, bytes({22, 3}), 5, 1, false},
      {5, 5, bytes({22, 4}), 5, 6, false},           {5, 25, bytes({22, 4}), 5, 25, false},
      {5, 23, bytes({22, 4}), 5, 23, true},          {5, 5, bytes({22, 5}), 4, 5, false},
      {1, 5, bytes({22, 5}), 1, 5, false},           {5, 5, bytes({22, 6}), 6, 5, false},
      {80, 5, bytes({22, 6}), 80, 5, false},         {5, 5, bytes({22, 8, 12, 40}), 40, 12, false},
      {5, 5, bytes({22, 8, 25, 80}), 80, 25, false}, {5, 5, bytes({22, 8, 24, 1}), 5, 5, true},
      {5, 5, bytes({22, 8, 3, 81}), 5, 5, false},    {5, 5, bytes({22, 8, 0, 0}), 5, 5, false},
  };
  for (const EchoMove& m : moves) {
    fresh_door();
    SCOPED_TRACE(testing::Message() << m.x << "," << m.y << " cmd " << int(m.command[1]));
    if (m.status_page) show_status_page();
    screen().goto_xy(m.x, m.y);
    // Set by hand so that every move, even one that goes nowhere, must show that it ends insert
    // mode.
    door().echo.avatar_insert_mode = true;
    write(m.command);
    EXPECT_EQ(cursor(), std::make_pair(m.to_x, m.to_y));
    EXPECT_FALSE(door().echo.avatar_insert_mode);
    // The caller gets the command unchanged even where the local cursor stays put.
    EXPECT_EQ(sent(), m.command);
  }
}

TEST_F(LocalEcho, ClearToEndOfLineInTheCurrentColour) {
  // Six letters leave the cursor on column 7, four lefts take it to 3, and command 7 then blanks
  // from there to column 80 in 0x1E without moving it.
  write("abcdef" + bytes({22, 1, 0x1E}) + bytes({22, 5, 22, 5, 22, 5, 22, 5, 22, 7}));
  EXPECT_EQ(row(1, 1, 4), "ab  ");
  EXPECT_EQ(screen().at(80, 1), (Cell{' ', 0x1E}));
  EXPECT_EQ(cursor(), std::make_pair(3, 1));
}

TEST_F(LocalEcho, ClearAndFillAreaFromTheCursor) {
  fill_letters();
  screen().goto_xy(5, 2);
  // The arguments are colour, rows and columns, so from (5, 2) this blanks columns 5-7 of rows 2
  // and 3. The clear drops the blink bit, 0x9E to 0x1E, as the set-colour command does.
  write(bytes({22, 12, 0x9E, 2, 3}));
  EXPECT_EQ(sent(), bytes({22, 12, 0x9E, 2, 3}));  // forwarded as received
  for (int r = 2; r <= 3; ++r) {
    EXPECT_EQ(row(r, 4, 8),
              std::string(1, screen().at(4, r).ch) + "   " + std::string(1, screen().at(8, r).ch));
    EXPECT_EQ(screen().at(5, r).attr, 0x1E);
    EXPECT_EQ(screen().at(7, r).attr, 0x1E);
  }
  EXPECT_EQ(screen().at(5, 4).ch, 'H');  // row 4 untouched
  EXPECT_EQ(cursor(), std::make_pair(5, 2));
  EXPECT_EQ(screen().attribute, 0x1E);
  EXPECT_EQ(door().term.sent_attribute, 0x1E);

  // Fill takes a character after the colour and keeps the blink bit, 0x9E. One row by two columns
  // covers columns 5 and 6, so column 7 still shows the blank left by the clear.
  write(bytes({22, 13, 0x9E, '#', 1, 2}));
  EXPECT_EQ(screen().at(5, 2), (Cell{'#', 0x9E}));
  EXPECT_EQ(screen().at(6, 2), (Cell{'#', 0x9E}));
  EXPECT_EQ(screen().at(7, 2).ch, ' ');
  EXPECT_EQ(door().term.sent_attribute, 0x9E);
}

TEST_F(LocalEcho, FillAreaIsClippedToTheScreenAndTheStatusRows) {
  fill_letters();
  show_status_page();
  screen().goto_xy(79, 22);
  // 255 by 255 from (79, 22) is cut to columns 79-80 and rows 22-23.
  write(bytes({22, 13, 0x4F, '*', 255, 255}));
  EXPECT_EQ(screen().at(79, 22).ch, '*');
  EXPECT_EQ(screen().at(80, 23).ch, '*');
  EXPECT_EQ(screen().at(78, 22).ch, 'U');
  EXPECT_EQ(screen().at(79, 24).ch, 'X');  // the status rows stay
  // A count of zero rows or zero columns draws nothing, so the star from before must remain.
  write(bytes({22, 13, 0x4F, '!', 0, 5}) + bytes({22, 13, 0x4F, '!', 5, 0}));
  EXPECT_EQ(screen().at(79, 22).ch, '*');

  // A remote caller's picture has all 25 rows, whatever page the status line shows.
  fresh_door();
  fill_letters();
  // The status line is shown here, but it does not lie over the picture and the window is not
  // narrowed, so the fill reaches row 25.
  door().record.set_status_line(1);
  screen().status_line_shown = true;
  screen().goto_xy(79, 22);
  write(bytes({22, 13, 0x4F, '*', 255, 255}));
  EXPECT_EQ(screen().at(80, 25).ch, '*');
}

TEST_F(LocalEcho, ScrollAreaMovesOnlyTheRectangle) {
  struct Case {
    int command;
    int n;
    std::string row2, row3, row4;
  };
  // Columns 3-5 of rows 2-4 start as "DEF", "EFG", "FGH".
  const std::vector<Case> cases = {
      {10, 1, "EFG", "FGH", "   "}, {10, 2, "FGH", "   ", "   "}, {10, 9, "   ", "   ", "   "},
      {11, 1, "   ", "DEF", "EFG"}, {11, 3, "   ", "   ", "   "}, {10, 0, "   ", "   ", "   "},
  };
  for (const Case& c : cases) {
    fresh_door();
    SCOPED_TRACE(testing::Message() << c.command << " n=" << c.n);
    fill_letters();
    screen().goto_xy(40, 12);
    // The arguments are the line count, then top, left, bottom and right. Command 10 moves the
    // rows up and 11 moves them down. A count of 0 blanks the whole rectangle, just as a count
    // above its height does.
    write(bytes({22, c.command, c.n, 2, 3, 4, 5}));
    EXPECT_EQ(row(2, 3, 5), c.row2);
    EXPECT_EQ(row(3, 3, 5), c.row3);
    EXPECT_EQ(row(4, 3, 5), c.row4);
    // The rows above and below and the columns on both sides must keep their letters, and the
    // cursor and window must be as they were.
    EXPECT_EQ(row(1, 3, 5), "CDE");
    EXPECT_EQ(row(5, 3, 5), "GHI");
    EXPECT_EQ(row(3, 1, 2), "CD");
    EXPECT_EQ(row(3, 6, 6), "H");
    EXPECT_EQ(cursor(), std::make_pair(40, 12));
    EXPECT_EQ(screen().window_bottom(), 25);
  }
}

TEST_F(LocalEcho, ScrollAreaLimitsAndZeros) {
  fill_letters();
  show_status_page();
  screen().goto_xy(7, 7);
  // Zeros become 1; the bottom is held to row 23 while the status page shows.
  write(bytes({22, 10, 1, 0, 0, 99, 0}));
  // Left and right were both 0 and became 1, so just column 1 scrolls. Its A is replaced by the B
  // from row 2, next to the B that column 2 held from the start.
  EXPECT_EQ(row(1, 1, 2), "BB");
  EXPECT_EQ(screen().at(1, 22).ch, 'W');
  EXPECT_EQ(screen().at(1, 23).ch, ' ');
  EXPECT_EQ(screen().at(1, 24).ch, 'X');
  EXPECT_EQ(screen().window_bottom(), 23);
  EXPECT_EQ(cursor(), std::make_pair(7, 7));
  // An inverted rectangle changes nothing.
  fill_letters();
  // Top 5 lies below bottom 2, so there is no rectangle to scroll.
  write(bytes({22, 11, 1, 5, 5, 2, 2}));
  EXPECT_EQ(row(2, 1, 6), "BCDEFG");
  EXPECT_EQ(row(5, 1, 6), "EFGHIJ");
}

TEST_F(LocalEcho, InsertModeShiftsTheLineUntilTheNextCommand) {
  fill_letters();
  screen().goto_xy(10, 1);
  // X takes column 10 and pushes the old J and K one to the right; the last letter of the line
  // falls off.
  write(bytes({22, 9}) + "X");
  EXPECT_EQ(row(1, 9, 12), "IXJK");
  EXPECT_EQ(screen().at(80, 1).ch, 'A' + (79 + 1 - 2) % 26);  // old column 79; 80 is lost
  write("\r");                                                // control characters do not shift
  EXPECT_EQ(row(1, 1, 2), "AB");
  // The carriage return left the cursor in column 1, so the two q's replace A and B and the C
  // stays where it was.
  write(bytes({25, 'q', 2}));  // the repeat keeps insert mode, writes directly
  EXPECT_TRUE(door().echo.avatar_insert_mode);
  EXPECT_EQ(row(1, 1, 3), "qqC");
  // Command 7 only clears to the end of the line, but like the cursor moves it ends insert mode,
  // so the Y below overwrites the B.
  write(bytes({22, 7}));
  EXPECT_FALSE(door().echo.avatar_insert_mode);
  screen().goto_xy(1, 2);
  write("Y");
  EXPECT_EQ(row(2, 1, 3), "YCD");
}

TEST_F(LocalEcho, DeleteCharacterPullsTheLineLeft) {
  fill_letters();
  // The blank opened in column 80 takes this colour, the one last sent to the caller.
  door().term.sent_attribute = 0x1E;
  screen().goto_xy(3, 1);
  write(bytes({22, 14}));
  EXPECT_EQ(row(1, 1, 4), "ABDE");
  EXPECT_EQ(screen().at(79, 1).ch, 'A' + (80 + 1 - 2) % 26);
  EXPECT_EQ(screen().at(80, 1), (Cell{' ', 0x1E}));
  EXPECT_EQ(sent(), bytes({22, 14}));
}

TEST_F(LocalEcho, RepeatCharacterShowsLocallyAndForwardsTheCommand) {
  // A count of 0 draws nothing, so the exclamation mark follows the tenth dash in column 11. The
  // empty repeat is forwarded all the same.
  write(bytes({25, '-', 10}) + bytes({25, '=', 0}) + "!");
  EXPECT_EQ(row(1, 1, 11), "----------!");
  EXPECT_EQ(sent(), bytes({25, '-', 10, 25, '=', 0}) + "!");
}

// The local screen takes a repeat as it takes the same characters written
// out: cells, cursor, and whether the wrap is in doubt, up to the window's
// edge and over it.
TEST_F(LocalEcho, ARepeatDrawsWhatTheSameTextDoes) {
  // column counts from the screen's left edge, and count has to fit in the command's single byte.
  struct Case {
    int column, count;
    bool window;
  };
  // 71 + 9 stops in column 79, 71 + 10 fills column 80 exactly, and 75 + 12 has 6 characters left
  // over for the next row. In the window, whose last column is 60, 55 + 6 ends on the edge and 50
  // + 40 goes over it.
  for (const Case& k :
       {Case{71, 9, false}, Case{71, 10, false}, Case{75, 12, false}, Case{1, 240, false},
        Case{1, 255, false}, Case{55, 6, true}, Case{50, 40, true}}) {
    SCOPED_TRACE(testing::Message() << k.column << " " << k.count << " " << k.window);
    auto draw = [&](const std::string& text) {
      fresh_door();
      if (k.window) screen().set_window(10, 5, 60, 20);
      // goto_xy counts from the window's corner. The window starts in column 10, so column 55 of
      // the screen is 55 - 9 = 46 inside it.
      screen().goto_xy(k.column - (k.window ? 9 : 0), 3);
      write(text);
      // The tuple holds copies, which is needed because the next draw() destroys this door.
      return std::tuple{support::screen_text(screen()), screen().cursor_column(),
                        screen().cursor_row(), door().term.wrap_in_doubt};
    };
    const auto written = draw(std::string(static_cast<size_t>(k.count), '\xB1'));
    EXPECT_EQ(draw(bytes({25, 0xB1, k.count})), written);
  }
}

TEST_F(LocalEcho, RepeatPatternSendsTheTextInstead) {
  door().echo.avatar_insert_mode = true;
  // The pattern goes out as plain text, here "ab" three times, and not as a command. It also
  // leaves insert mode on, unlike the cursor moves.
  write(bytes({22, 25, 2, 'a', 'b', 3}));
  EXPECT_EQ(sent(), "ababab");
  EXPECT_TRUE(door().echo.avatar_insert_mode);
  door().echo.avatar_insert_mode = false;
  // A pattern of length 0 completes as soon as its count arrives, so the exclamation mark is text
  // again.
  write(bytes({22, 25, 0, 200}) + "!");
  EXPECT_EQ(row(1, 1, 8), "ababab! ");
}

TEST_F(LocalEcho, RepeatPatternRunsItsOwnCommandsThroughTheFilter) {
  // The pattern holds a repeat of its own and a colour change.
  std::string pattern = bytes({22, 25, 1, 'q', 2}) + bytes({22, 1, 0x1E}) + "r";
  // The pattern is 5 + 3 + 1 = 9 bytes. Each of the two passes writes "qq", sets the colour and
  // writes "r". The s after them still has 0x1E, as the colour outlasts the pattern.
  write(bytes({22, 25, static_cast<int>(pattern.size())}) + pattern + bytes({2}) + "s");
  EXPECT_EQ(row(1, 1, 7), "qqrqqrs");
  EXPECT_EQ(screen().at(7, 1).attr, 0x1E);
  EXPECT_EQ(sent(), "qq" + bytes({22, 1, 0x1E}) + "rqq" + bytes({22, 1, 0x1E}) + "rs");
}

TEST_F(LocalEcho, LongestRepeatPatternsCompleteAndReleaseLaterOutput) {
  // 255 is the largest length that the length byte can state.
  for (int n : {251, 252, 255}) {
    fresh_door();
    SCOPED_TRACE(n);
    std::string pattern(static_cast<size_t>(n), 'x');
    // A different last byte makes a pattern that was cut short or started late visible in the
    // comparison.
    pattern.back() = 'y';
    write(bytes({22, 25, n}) + pattern + bytes({2}) + "Z");
    std::string expected = pattern + pattern + "Z";
    EXPECT_EQ(sent(), expected);
    std::string shown;
    // Collects whole rows until there are enough; two passes of 255 and the Z make 511 characters,
    // which takes 7 rows of 80.
    for (int r = 1; shown.size() < expected.size(); ++r) shown += row(r);
    EXPECT_EQ(shown.substr(0, expected.size()), expected);
    // Shows that the filter has returned to plain text and is not still collecting.
    EXPECT_EQ(term::avatar_filter(door(), 'k'), "k");
  }
}

// ---- ANSI ----

struct Sgr {
  // from is the local screen's colour and sent_before the caller's, both in force before the
  // sequence; to is expected for both after it.
  std::string sequence;
  uint8_t from, sent_before, to;
};

TEST_F(LocalEcho, ColourSequences) {
  // ANSI numbers colours differently from the attribute byte: 31 is red, which is 4 there, and
  // bold adds 8, so 1;31 gives 0x0C. An empty parameter counts as 0, so ;31 resets first and ends
  // at 0x04. In the 25 row the two starting colours differ: 0x0E has the foreground digit of the
  // sent 0x1E and the background of the screen's 0x8C.
  const std::vector<Sgr> cases = {
      {"\x1b[1;31m", 0x07, 0x07, 0x0C},   {"\x1b[m", 0x1E, 0x1E, 0x07},
      {"\x1b[0m", 0x9F, 0x9F, 0x07},      {"\x1b[1;33;44m", 0x07, 0x07, 0x1E},
      {"\x1b[0;44m", 0x1E, 0x1E, 0x17},   {"\x1b[5m", 0x07, 0x07, 0x87},
      {"\x1b[1;5;32m", 0x07, 0x07, 0x8A}, {"\x1b[44;37m", 0x0C, 0x0C, 0x1F},
      {"\x1b[31;1m", 0x97, 0x97, 0x9C},   {"\x1b[22m", 0x0F, 0x0F, 0x07},
      {"\x1b[2m", 0x1F, 0x1F, 0x17},      {"\x1b[4m", 0x9F, 0x9F, 0x11},
      {"\x1b[7m", 0x0C, 0x0C, 0x70},      {"\x1b[8m", 0x1F, 0x1F, 0x00},
      {"\x1b[24m", 0x1C, 0x1C, 0x17},     {"\x1b[27m", 0x70, 0x70, 0x07},
      {"\x1b[25m", 0x8C, 0x1E, 0x0E},     {"\x1b[40;47m", 0x0C, 0x0C, 0x7C},
      {"\x1b[;31m", 0x1E, 0x1E, 0x04},    {"\x1b[99;3;38m", 0x1E, 0x1E, 0x1E},
  };
  for (const Sgr& c : cases) {
    fresh_door();
    SCOPED_TRACE(c.sequence.substr(1));
    // Both are set directly, without output, so that sent() holds just the sequence under test.
    screen().attribute = c.from;
    door().term.sent_attribute = c.sent_before;
    write(c.sequence + "x");
    EXPECT_EQ(screen().attribute, c.to);
    EXPECT_EQ(screen().at(1, 1), (Cell{'x', c.to}));
    EXPECT_EQ(door().term.sent_attribute, c.to);
    EXPECT_EQ(sent(), c.sequence + "x");
  }
}

struct AnsiMove {
  int x, y;
  std::string sequence;
  int to_x, to_y;
  bool status_page = false;
};

// A missing count or a count of 0 moves by one, and a missing row or column is 1. H and f name the
// row first, so 10;20 ends on column 20 of row 10. A position off the screen is pulled to the edge
// here, whereas AVATAR's command 8 ignores it.
TEST_F(LocalEcho, CursorSequencesWithDefaultsAndLimits) {
  // Moves stop at the window's edge as a terminal stops them.
  const std::vector<AnsiMove> moves = {
      {5, 5, "\x1b[A", 5, 4},
      {5, 5, "\x1b[3A", 5, 2},
      {5, 3, "\x1b[5A", 5, 1},
      {5, 3, "\x1b[3A", 5, 1},
      {5, 3, "\x1b[2A", 5, 1},
      {5, 5, "\x1b[B", 5, 6},
      {5, 5, "\x1b[20B", 5, 25},
      {5, 5, "\x1b[21B", 5, 25},
      {5, 23, "\x1b[B", 5, 23, true},
      {5, 5, "\x1b[C", 6, 5},
      {5, 5, "\x1b[75C", 80, 5},
      {5, 5, "\x1b[76C", 80, 5},
      {5, 5, "\x1b[D", 4, 5},
      {5, 5, "\x1b[4D", 1, 5},
      {5, 5, "\x1b[255D", 1, 5},
      {5, 5, "\x1b[0A", 5, 4},
      {5, 5, "\x1b[0C", 6, 5},
      {5, 5, "\x1b[H", 1, 1},
      {5, 5, "\x1b[10;20H", 20, 10},
      {5, 5, "\x1b[;20H", 20, 1},
      {5, 5, "\x1b[10H", 1, 10},
      {5, 5, "\x1b[0;0f", 1, 1},
      {5, 5, "\x1b[25;80f", 80, 25},
      // Beyond the edge the position is held to it, as terminals hold it.
      {5, 5, "\x1b[26;1H", 1, 25},
      {5, 5, "\x1b[1;81H", 80, 1},
      {5, 5, "\x1b[24;1H", 1, 23, true},
      {5, 5, "\x1b[999;999H", 80, 25},
  };
  for (const AnsiMove& m : moves) {
    fresh_door();
    SCOPED_TRACE(m.sequence.substr(1));
    if (m.status_page) show_status_page();
    screen().goto_xy(m.x, m.y);
    write(m.sequence);
    EXPECT_EQ(cursor(), std::make_pair(m.to_x, m.to_y));
  }
}

TEST_F(LocalEcho, SaveAndRestoreTheCursor) {
  screen().goto_xy(7, 8);
  // The cursor is saved on (7, 8), moved away to write "abc", and restored, so the star must land
  // on the saved cell.
  write("\x1b[s\x1b[20;30Habc\x1b[u*");
  EXPECT_EQ(screen().at(7, 8).ch, '*');
  EXPECT_EQ(row(20, 30, 32), "abc");
}

TEST_F(LocalEcho, ClearScreenAndLine) {
  // Cells looked at, in this order; the cursor stands on (10, 10).
  const std::pair<int, int> probes[] = {{9, 10}, {10, 10}, {11, 10}, {80, 10}, {1, 9},
                                        {80, 9}, {1, 11},  {80, 23}, {1, 24}};
  struct Clear {
    std::string sequence;
    // One letter per probe, in the order above. For ESC [ 1 K, "bbkk" says that columns 9 and 10
    // are blank and 11 and 80 kept: the cursor's own cell is erased too.
    std::string probes;  // k: kept, b: blank in the colour
    bool status_page = false;
  };
  // J with 3 erases nothing, while K with the unknown 5 works as 0 does and clears to the end of
  // the line. A status page keeps row 24, the last probe.
  const Clear clears[] = {
      {"\x1b[J", "kbbbkkbbb"},  {"\x1b[0J", "kbbbkkbbb"}, {"\x1b[J", "kbbbkkbbk", true},
      {"\x1b[1J", "bbkkbbkkk"}, {"\x1b[2J", "bbbbbbbbb"}, {"\x1b[2J", "bbbbbbbbk", true},
      {"\x1b[3J", "kkkkkkkkk"}, {"\x1b[K", "kbbbkkkkk"},  {"\x1b[0K", "kbbbkkkkk"},
      {"\x1b[1K", "bbkkkkkkk"}, {"\x1b[2K", "bbbbkkkkk"}, {"\x1b[5K", "kbbbkkkkk"},
  };
  for (const Clear& c : clears) {
    fresh_door();
    SCOPED_TRACE(c.sequence.substr(1) + (c.status_page ? " with a status page" : ""));
    fill_letters();
    if (c.status_page) show_status_page();
    screen().goto_xy(10, 10);
    // Blue background gives 0x17, so an erased cell must carry the current colour to count as
    // blank.
    write("\x1b[44m" + c.sequence);
    std::string seen;
    for (auto [col, r] : probes) {
      const Cell cell = screen().at(col, r);
      seen += cell == Cell{' ', 0x17} ? 'b' : cell.ch == 'A' + (col + r - 2) % 26 ? 'k' : '?';
    }
    EXPECT_EQ(seen, c.probes);
    // Erasing the whole screen is the one form that also homes the cursor.
    EXPECT_EQ(cursor(), c.sequence == "\x1b[2J" ? std::make_pair(1, 1) : std::make_pair(10, 10));
  }
}

TEST_F(LocalEcho, InsertAndDeleteLines) {
  fill_letters();
  screen().goto_xy(4, 3);
  // Two blank lines open at row 3 and push its old text, "CD", down to row 5. Deleting one line
  // then brings it up to row 4.
  write("\x1b[2L");
  EXPECT_EQ(row(3, 1, 2), "  ");
  EXPECT_EQ(row(4, 1, 2), "  ");
  EXPECT_EQ(row(5, 1, 2), "CD");
  write("\x1b[M");
  EXPECT_EQ(row(4, 1, 2), "CD");
  // More lines than are left blanks everything from row 3 down, and row 2 above the cursor stays.
  write("\x1b[200M");
  EXPECT_EQ(row(3, 1, 2), "  ");
  EXPECT_EQ(row(25, 1, 2), "  ");
  EXPECT_EQ(row(2, 1, 2), "BC");
}

TEST_F(LocalEcho, InsertAndDeleteCharacters) {
  // Ten cells in 0x4F are drawn first. Two plain cells open at column 3 and push the red ones on
  // to column 12, "ins" covers columns 3-5, and deleting three at column 6 pulls red columns 9-12
  // back to 6-9.
  write("\x1b[1;37;41m          \x1b[0m\x1b[1;3H\x1b[2@ins\x1b[3P");
  std::string red;
  for (int c = 1; c <= 12; ++c) red += screen().at(c, 1).attr == 0x4F ? 'r' : '.';
  EXPECT_EQ(red, "rr...rrrr...");
  EXPECT_EQ(row(1, 1, 9), "  ins    ");
  EXPECT_EQ(screen().cursor_column(), 6);
}

TEST_F(LocalEcho, SequencesWithoutAMeaningHereAreConsumedWhole) {
  struct Quiet {
    std::string sequence;
    std::string shown;
  };
  // Some literals are split after \x1b because a hex escape would swallow a following digit. Where
  // shown has more than "ok", a byte came through: ESC 5 is complete in itself, so its m is text,
  // and 0x18 breaks a sequence off and is drawn.
  const Quiet quiet[] = {
      {"\x1b[6n", "ok"},
      {"\x1b[4h", "ok"},
      {"\x1b[4l", "ok"},
      {"\x1b[1;2R", "ok"},
      {"\x1b[?25l", "ok"},
      {"\x1b[=7h", "ok"},
      {"\x1b[>0c", "ok"},
      {"\x1b[1 q", "ok"},
      {"\x1b[?2J", "ok"},
      {"\x1b[38:5:1m", "ok"},
      {"\x1b[5;5\x7fz", "ok"},
      {"\x1b"
       "7",
       "ok"},
      {"\x1b"
       "8",
       "ok"},
      {"\x1b(B", "ok"},
      {"\x1b#8", "ok"},
      {"\x1bx", "ok"},
      {"\x1b"
       "5m",
       "mok"},
      {"\x1b[1\x18", "\x18ok"},
      {"\x1b[3;9;21m", "ok"},
  };
  for (const Quiet& q : quiet) {
    fresh_door();
    SCOPED_TRACE(q.sequence.substr(1));
    fill_letters();
    screen().goto_xy(3, 3);
    write(q.sequence + "ok");
    // The text has to start in column 3, where the cursor stood, so a sequence may neither draw
    // nor move.
    EXPECT_EQ(row(3, 3, 2 + static_cast<int>(q.shown.size())), q.shown);
    EXPECT_EQ(row(3, 1, 2), "CD");
    // An untouched letter far from the cursor, 'A' + 12 = M, shows that forms such as ESC [ ? 2 J
    // did not clear the screen.
    EXPECT_EQ(screen().at(20, 20).ch, 'A' + 38 % 26);
    EXPECT_EQ(screen().attribute, 7);
  }
}

TEST_F(LocalEcho, NumbersAboveTheByteAreHeldAt255) {
  // Held at 255, 300 is no colour code and A stays 7; cut to its low byte it would be 44, a blue
  // background. As a count 255 runs to column 80, and as a row it is held to 25.
  write("\x1b[300mA\x1b[0300C\x1b[1;31;0999mB\x1b[1;44m\x1b[255;1Hc");
  EXPECT_EQ(screen().at(1, 1), (Cell{'A', 7}));
  EXPECT_EQ(screen().at(80, 1), (Cell{'B', 0x0C}));
  EXPECT_EQ(screen().at(1, 25), (Cell{'c', 0x1C}));
  EXPECT_EQ(cursor(), std::make_pair(2, 25));
}

TEST_F(LocalEcho, TabsAndLineCountsOfZero) {
  // Stops lie 8 columns apart, at 9, 17 and so on to 73. From column 70 the first tab reaches 73,
  // and after the c the next finds no further stop before the edge.
  write("a\tb\x1b[;70H\tc\td");
  EXPECT_EQ(screen().at(9, 1).ch, 'b');
  EXPECT_EQ(screen().at(73, 1).ch, 'c');
  EXPECT_EQ(screen().at(80, 1).ch, 'd');  // the last stop is the edge
  fill_letters();
  screen().goto_xy(1, 3);
  // A count of 0 inserts or deletes one line, so the delete below undoes this insert.
  write("\x1b[0L");
  EXPECT_EQ(row(3, 1, 2), "  ");
  EXPECT_EQ(row(4, 1, 2), "CD");
  write("\x1b[0M");
  EXPECT_EQ(row(3, 1, 2), "CD");
}

TEST_F(LocalEcho, ExtendedColoursAreNoCodesOfTheirOwn) {
  // 38;5;1 and 48;2;1;5;1 are taken whole. Read singly, their 1 and 5 would turn on bold and
  // blink; as it is, just 44 and 32 act, giving 0x17 and then 0x12.
  write("\x1b[38;5;1;44ma\x1b[48;2;1;5;1;32mb");
  EXPECT_EQ(screen().at(1, 1).attr, 0x17);
  EXPECT_EQ(screen().at(2, 1).attr, 0x12);
}

TEST_F(LocalEcho, SequencesSplitAcrossWrites) {
  // The breaks fall after the ESC, inside a number and after a semicolon, and the half-read
  // sequence has to survive each of them.
  write("\x1b");
  write("[1;3");
  write("1");
  write("m");
  write("R\x1b[");
  write("3;");
  write("5H");
  write("Q");
  EXPECT_EQ(screen().at(1, 1), (Cell{'R', 0x0C}));
  EXPECT_EQ(screen().at(5, 3), (Cell{'Q', 0x0C}));
}

TEST_F(LocalEcho, MoreThanAHundredParametersAreDropped) {
  // 99 times bold, then red, then 50 blue backgrounds that do not fit.
  std::string seq = "\x1b[";
  // 99 ones and the 31 make exactly 100 parameters. If any 44 behind them were taken, the colour
  // would be 0x1C and not 0x0C.
  for (int i = 0; i < 99; ++i) seq += "1;";
  seq += "31";
  for (int i = 0; i < 50; ++i) seq += ";44";
  write(seq + "mA");
  EXPECT_EQ(screen().at(1, 1), (Cell{'A', 0x0C}));
  EXPECT_EQ(door().echo.ansi.parser.sequence.parameter_count, 100);
  // The 99 comes long after the hundredth parameter and is dropped. The 300 semicolons before H
  // amount to an empty position, so the C goes to column 1, over the A.
  write("\x1b[" + std::string(5000, ';') + "99mB\x1b[" + std::string(300, ';') + "HC");
  EXPECT_EQ(row(1, 1, 3), "CB ");
  EXPECT_EQ(screen().at(2, 1).attr, 0x07);  // the 100 empty parameters reset
}

// ---- Against a real terminal ----
// Texts the caller's terminal and the echo draw alike, on libvterm as it is.
// Left out on purpose: ESC [ s (libvterm takes it for a margin setting) and
// writing into column 80 (libvterm delays the wrap); the tests with BBS
// conventions below have them.

struct Screenful {
  const char* name;
  std::string text;
  bool status_page;
};

TEST_F(LocalEcho, LocalScreenMatchesTheCallersTerminal) {
  // Twelve coloured lines that give the insert and delete case below something to move.
  std::string lines = "\x1b[2J\x1b[H";
  for (int i = 1; i <= 12; ++i)
    lines += "\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n";
  const std::vector<Screenful> screens = {
      {"colours",
       "\x1b[2J\x1b[H\x1b[1;33;44mHello\x1b[0m world\r\n\x1b[31mred \x1b[1mbright\x1b[22m dim"
       "\x1b[5;32m blink\x1b[0m \x1b[7minverse\x1b[0m\r\n\x1b[46;30mcyan\x1b[40m\x1b[37m plain",
       false},
      {"box",
       "\x1b[2J\x1b[H\x1b[36m\xC9\xCD\xCD\xCD\xCD\xBB\r\n\xBA\x1b[1;37mOK "
       "\xB0\xB1\x1b[0;36m\xBA\r\n"
       "\xC8\xCD\xCD\xCD\xCD\xBC\x1b[10;20H\x1b[44;1;33mAt 20,10 \x84\x94\x81\xE1\x1b[K"
       "\x1b[12;70H\x1b[41m\xDB\xDC\xDF\x1b[K",
       false},
      {"moves",
       "\x1b[5;5HAB\x1b[3BC\x1b[5;6HD\x1b[2AE\x1b[10CF\x1b[3DG\x1b[HH\x1b[20;1HI\x1b[;40HJ"
       "\x1b[23;79HK",
       false},
      {"lines", lines + "\x1b[3;1H\x1b[2L\x1b[1;32mnew\x1b[7;1H\x1b[M\x1b[10;3H\x1b[2M", false},
      {"status page",
       "\x1b[2J\x1b[H\x1b[1;34mtop\x1b[23;1H\x1b[0;43mbottom row\x1b[K\x1b[12;40H\x1b[1;5;31m*",
       true},
  };
  for (const Screenful& s : screens) {
    fresh_door();
    SCOPED_TRACE(s.name);
    if (s.status_page) show_status_page();
    write(s.text);
    // libvterm interprets the same bytes on its own, so a misreading in the echo cannot hide in
    // both pictures.
    support::CallerTerminal caller;
    caller.feed(sent());
    // Rows 24 and 25 are left out, since a status page keeps them to the local side.
    EXPECT_EQ(support::screen_differences(caller, screen(), 1, 23), "");
    EXPECT_EQ(caller.cursor_column(), screen().cursor_column());
    EXPECT_EQ(caller.cursor_row(), screen().cursor_row());
  }
}

// An ANSI caller whose output holds AVATAR commands (a sysop's screen file,
// say) sees on its terminal what the sysop sees.
TEST_F(LocalEcho, AnAnsiCallerSeesWhatAvatarCommandsDidLocally) {
  // The AVATAR commands are written as raw bytes; \x16\x08\x0A\x14, for one, goes to row 10,
  // column 20. Literals break off where the next letter, such as the a of "at", would be read as
  // part of the hex escape.
  const std::vector<Screenful> screens = {
      {"attributes and moves",
       "\x1b[2J\x1b[H\x16\x01\x1EYellow on blue\x16\x02 blinking\x16\x01\x07\r\n"
       "ab\x16\x03\x16\x06\x16\x06X\x16\x08\x0A\x14"
       "at 20,10\x16\x05\x16\x04Y",
       false},
      {"areas",
       "\x1b[2J\x1b[H" + std::string(80 * 6, 'x') +
           "\x1b[2;3H\x16\x0C\x1F\x02\x05"
           "\x1b[4;10H\x16\x0D\x4E\xB1\x03\x0C"
           "after\x1b[1;1H\x16\x0A\x01\x01\x01\x05\x50"
           "\x1b[6;20H\x16\x0B\x02\x03\x05\x06\x40\x1b[2;1H\x16\x0E\x16\x07",
       false},
      {"repeat and insert",
       "\x1b[2J\x1b[Hline one\x1b[1;5H\x16\x09INS\x16\x06\x19\xCD\x0A!\x16\x19\x02"
       "ab\x03"
       "\x0C\x1b[3;3Hafter the clear",
       false},
      {"status page", "\x1b[2J\x1b[H\x16\x01\x4Fwin\x1b[20;1H\x16\x0A\x03\x01\x01\x17\x50", true},
  };
  for (const Screenful& s : screens) {
    fresh_door();
    SCOPED_TRACE(s.name);
    // The terminal replaying the output knows ANSI but not AVATAR, so the door must translate
    // every command for the pictures to match.
    door().call.avatar_mode = false;
    door().call.ansi_mode = true;
    door().call.door_started = true;
    if (s.status_page) show_status_page();
    write(s.text);
    support::CallerTerminal caller;
    caller.feed(sent());
    EXPECT_EQ(support::screen_differences(caller, screen(), 1, 23), "");
    EXPECT_EQ(caller.cursor_column(), screen().cursor_column());
    EXPECT_EQ(caller.cursor_row(), screen().cursor_row());
  }
}

// Where the two screens used to part: each row is something the door's
// output carries, for an ANSI caller whose terminal keeps BBS conventions;
// afterwards both screens must agree cell for cell.
struct Agreement {
  const char* what;
  std::string text;
  bool status_page = false;
};

// Letters in rows 1-last, columns 1-79, written as a caller would get them.
std::string lettered_screen(int last = 25) {
  // The letters of fill_letters() as output, so that the caller's terminal receives them too. Rows
  // end at column 79 to keep clear of the wrap at the edge.
  std::string out = "\x1b[2J";
  for (int r = 1; r <= last; ++r) {
    // With a status page, pass 23 as last: a position in row 24 or 25 would be held to row 23 and
    // overwrite its letters.
    out += "\x1b[" + std::to_string(r) + ";1H";
    for (int c = 1; c <= 79; ++c) out.push_back(static_cast<char>('A' + (c + r - 2) % 26));
  }
  return out;
}

TEST_F(LocalEcho, BothScreensAgreeWhereTheyUsedToPart) {
  const std::string letters = lettered_screen();
  // Each text first draws what its command will disturb, because a difference between the screens
  // shows only where there is something to lose or shift.
  const std::vector<Agreement> rows = {
      // A clear or fill area without cells still sets the colour.
      {"empty clear area", "abc" + bytes({22, 12, 0x1E, 0, 5}) + "p"},
      {"empty fill area", "abc" + bytes({22, 13, 0x4F, 'x', 3, 0}) + "q"},
      // A repeat in insert mode writes over the line on both screens.
      {"insert then repeat", "abcdef\x1b[1;1H" + bytes({22, 9, 25, 'X', 3})},
      {"insert, text, repeat, text",
       "abcdef\x1b[1;1H" + bytes({22, 9}) + "ZZ" + bytes({25, 'X', 3}) + "YY"},
      // Repaints never write the bottom right cell.
      {"scroll up, whole screen", letters + bytes({22, 10, 2, 1, 1, 25, 80})},
      {"scroll down, rows 3-20", letters + bytes({22, 11, 3, 3, 1, 20, 80})},
      {"scroll up, more lines than rows", letters + bytes({22, 10, 30, 20, 1, 25, 80})},
      {"scroll clears with 0 lines", letters + bytes({22, 11, 0, 10, 1, 12, 80})},
      {"scroll of part of the width", letters + bytes({22, 10, 1, 20, 40, 25, 80})},
      {"scroll with a status page", lettered_screen(23) + bytes({22, 10, 1, 1, 1, 25, 80}), true},
      {"delete character on the last row", letters + "\x1b[25;5H" + bytes({22, 14}) + "!"},
      {"fill area to the corner", letters + "\x1b[24;70H" + bytes({22, 13, 0x2E, 0xB1, 5, 20})},
      {"clear area to the corner", letters + "\x1b[25;1H" + bytes({22, 12, 0x1F, 1, 80})},
      // Sequences a terminal consumes whole.
      {"private and intermediate sequences", "a\x1b[?25lb\x1b[=7hc\x1b[>0cd\x1b[1 qe\x1b[?7hf"},
      {"escapes that are no CSI",
       "ab\x1b"
       "7\x1b"
       "8c\x1b(Bd\x1b"
       "5m"},
      {"numbers above 255", "\x1b[300Cx\x1b[2;300Hy\x1b[300;5Hz\x1b[1;300mw"},
      // Erasing, line counts, clamped positions and tabs as the terminal does them.
      {"erase below and above", letters + "\x1b[10;10H\x1b[44m\x1b[J\x1b[5;5H\x1b[1J"},
      {"erase below, status page", lettered_screen(23) + "\x1b[10;10H\x1b[44m\x1b[J", true},
      {"erase line start and all", letters + "\x1b[3;10H\x1b[41m\x1b[1K\x1b[5;1H\x1b[2K"},
      {"zero line counts", letters + "\x1b[3;1H\x1b[0L\x1b[10;1H\x1b[0M"},
      {"positions off the screen", "\x1b[30;5Ha\x1b[3;99Hb\x1b[0;0Hc"},
      {"tabs", "a\tb\tc\x1b[2;75H\td\te"},
      {"codes the local screen does not model", "\x1b[3;9;21mitalic\x1b[23;29m"},
      // Characters inserted and deleted, the opened cells in the current colours.
      {"insert and delete characters", "\x1b[1;37;41m          \x1b[0m\x1b[1;3H\x1b[2@ins\x1b[3P"},
      {"counts past the line's end", letters + "\x1b[3;70H\x1b[44m\x1b[200@x\x1b[4;75H\x1b[99P"},
      {"no count and zero", letters + "\x1b[3;5H\x1b[@\x1b[4;5H\x1b[0P\x1b[5;5H\x1b[0@"},
      {"in column 80", letters + "\x1b[6;80H\x1b[42m\x1b[P\x1b[7;80H\x1b[3@"},
      {"with a status page", lettered_screen(23) + "\x1b[23;2H\x1b[45m\x1b[5@\x1b[20;2H\x1b[5P",
       true},
  };
  for (const Agreement& a : rows) {
    fresh_door();
    SCOPED_TRACE(a.what);
    // Has to follow fresh_door(), which would otherwise put the caller back on AVATAR.
    ansi_caller();
    if (a.status_page) show_status_page();
    write(a.text);
    support::CallerTerminal caller(support::Conventions::bbs);
    caller.feed(sent());
    // Under a status page the last two rows belong to the local screen and have no counterpart on
    // the caller's.
    const int last = a.status_page ? 23 : 25;
    EXPECT_EQ(support::screen_differences(caller, screen(), 1, last), "");
    EXPECT_EQ(caller.cursor_column(), screen().cursor_column());
    EXPECT_EQ(caller.cursor_row(), screen().cursor_row());
  }
}

TEST_F(LocalEcho, ScrollingForAnAnsiCallerTakesLineOperations) {
  ansi_caller();
  fill_letters();
  screen().goto_xy(7, 7);
  write(bytes({22, 10, 1, 1, 1, 25, 80}));
  EXPECT_EQ(sent(), "\x1b[1;1H\x1b[1M\x1b[25;1H\x1b[1L\x1b[7;7H");
  // Emptied so that the next comparison sees only the bytes of its own command.
  t_->link->sent.clear();
  write(bytes({22, 11, 2, 5, 1, 9, 80}));
  // Rows 5-9 go down by 2. Deleting two lines at row 9 - 2 + 1 = 8 drops the ones that scroll out,
  // and inserting two at row 5 pushes the rest back, so row 10 and those below end up where they
  // were.
  EXPECT_EQ(sent(), "\x1b[8;1H\x1b[2M\x1b[5;1H\x1b[2L\x1b[7;7H");
  // Part of the width: only the rectangle is repainted, 6 rows of 41 cells
  // with a position before each and the way round the last cell, against
  // some 2,000 bytes for the whole screen.
  t_->link->sent.clear();
  write(bytes({22, 10, 1, 20, 40, 25, 80}));
  // The cells alone are 6 * 41 = 246 bytes, which leaves about a hundred for positions and
  // colours.
  EXPECT_LT(sent().size(), 350u);
}

}  // namespace FILE_LOCAL
}  // namespace

/*
 * Feeds lines with escape sequences to ansi_replay and checks what they do to the local screen,
 * the speaker and the two colours handed back to the caller. Plain characters are not drawn; they
 * only settle which colours are returned. Most cases sit in one table, where each gets a fresh
 * door, a line, the expected colours and an optional check of the door afterwards. The remaining
 * tests deal with what lasts from one line to the next and with the length limit.
 */
#include "ansi/ansi_replay.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ansi/ansi_display_state.h"
#include "door.h"
#include "fakes/fake_speaker.h"
#include "support/started_door.h"

namespace {
namespace FILE_LOCAL {

using platform::Cell;
using platform::TextScreen;

class AnsiReplay : public ::testing::Test {
 protected:
  void SetUp() override { fresh_door(); }

  // A new door as every test starts with; the cases of a table each take one.
  void fresh_door() {
    t_ = support::make_started_door();
    speaker_ = support::install_speaker(*t_);
    // Filling the screen with a letter in an unusual colour makes clearing, erasing or stray
    // output visible. The cursor starts away from the edges so that a move in any direction shows.
    for (int r = 1; r <= TextScreen::kRows; ++r)
      for (int c = 1; c <= TextScreen::kColumns; ++c) screen().put(c, r, Cell{'x', 0x1E});
    screen().goto_xy(10, 10);
  }
  Door& door() { return **t_; }
  TextScreen& screen() { return door().screen; }

  std::unique_ptr<support::TestDoor> t_;
  fakes::FakeSpeaker* speaker_ = nullptr;
};

struct Case {
  const char* what;
  std::string line;
  // The defaults equal the colours the Lines test passes in, so a case that keeps 7 and 1 states
  // that the replay left both alone.
  uint16_t foreground = 7, background = 1;  // what the caller passes and gets back
  std::function<void(Door&, fakes::FakeSpeaker&)> check = nullptr;
};

void at(Door& door, int x, int y) {
  EXPECT_EQ(door.screen.where_x(), x);
  EXPECT_EQ(door.screen.where_y(), y);
}

// Looks at two opposite corners only, which is enough because the fixture has put an x in both.
bool cleared(const TextScreen& s) { return s.at(1, 1).ch == ' ' && s.at(80, 25).ch == ' '; }

TEST_F(AnsiReplay, Lines) {
  const std::string esc = "\x1b";
  // Colour codes count in ANSI order but results are in PC order: 31 is red, 4 on the PC, and bold
  // adds 8 to make 12. Parameters are cut to five digits and then to a signed byte: 100169 becomes
  // 10016, which is 39 * 256 + 32, so code 32, green. A 200 becomes -56 and moves nothing, while 0
  // counts as 1 in a move.
  const Case cases[] = {
      {"bold red Hello", esc + "[1;31mHello", 12, 0,
       [](Door& d, auto&) { EXPECT_EQ(d.screen.attribute & 0x0F, 12); }},
      {"a colour code alone leaves the caller's colours", esc + "[31m", 7, 1,
       [](Door& d, auto&) { EXPECT_EQ(d.screen.attribute, 0x04); }},
      {"plain text sets both to 0", "plain", 0, 0},
      {"the colours of the last plain character", esc + "[32mA" + esc + "[44mB" + esc + "[35m", 2,
       1},
      {"a 0 after the first code ends the list", esc + "[1;0;33mX", 0, 0,
       [](Door& d, auto&) {
         // The 1 is taken before the 0 stops the list, so bold is on, but the 33 is not reached
         // and the attribute stays 7.
         EXPECT_TRUE(d.ansi->bold);
         EXPECT_EQ(d.screen.attribute, 7);
       }},
      {"a 0 first is taken, and what follows it", esc + "[0;36;41mX", 3, 4,
       [](Door& d, auto&) { EXPECT_EQ(d.screen.attribute, 0x43); }},
      {"ESC [ m alone is the normal colour", esc + "[mX", 0, 0,
       [](Door& d, auto&) { EXPECT_EQ(d.screen.attribute, 7); }},
      {"blink flips", esc + "[5m" + esc + "[5;5;5m", 7, 1,
       [](Door& d, auto&) { EXPECT_EQ(d.screen.attribute, 0x07); }},
      {"reverse", esc + "[7m", 7, 1, [](Door& d, auto&) { EXPECT_EQ(d.screen.attribute, 0x70); }},
      {"hidden", esc + "[8m", 7, 1, [](Door& d, auto&) { EXPECT_EQ(d.screen.attribute, 0); }},
      {"a foreground keeps the background, drops the blink", esc + "[5;34mX", 1, 0,
       [](Door& d, auto&) { EXPECT_EQ(d.screen.attribute, 0x01); }},
      {"unknown codes are ignored", esc + "[4;38;48;99mX", 0, 0,
       [](Door& d, auto&) { EXPECT_EQ(d.screen.attribute, 0x07); }},
      {"ESC [ 2 J clears", esc + "[2J", 7, 1,
       [](Door& d, auto&) {
         EXPECT_TRUE(cleared(d.screen));
         at(d, 1, 1);
       }},
      {"ESC [ J and ESC [ 1 J do not", esc + "[J" + esc + "[1J" + esc + "[0J", 7, 1,
       [](Door& d, auto&) { EXPECT_FALSE(cleared(d.screen)); }},
      {"clear to the end of the line", esc + "[5K", 7, 1,
       [](Door& d, auto&) {
         // The parameter 5 plays no part: erasing starts at the cursor's own column 10, includes
         // it, and stays within the row.
         EXPECT_EQ(d.screen.at(9, 10).ch, 'x');
         EXPECT_EQ(d.screen.at(10, 10).ch, ' ');
         EXPECT_EQ(d.screen.at(80, 10).ch, ' ');
         EXPECT_EQ(d.screen.at(10, 11).ch, 'x');
       }},
      {"up one", esc + "[A", 7, 1, [](Door& d, auto&) { at(d, 10, 9); }},
      {"up 0 is up one", esc + "[0A", 7, 1, [](Door& d, auto&) { at(d, 10, 9); }},
      {"200 is -56: no move", esc + "[200A", 7, 1, [](Door& d, auto&) { at(d, 10, 10); }},
      {"numbers are taken modulo 256: 256 is 0, up one", esc + "[256A", 7, 1,
       [](Door& d, auto&) { at(d, 10, 9); }},
      {"and 263 is 7: right seven", esc + "[263C", 7, 1, [](Door& d, auto&) { at(d, 17, 10); }},
      {"only the first five digits count: 100169 is 10016, green", esc + "[100169mX", 2, 0},
      {"moves stop at the screen's edge", esc + "[20A" + esc + "[99D", 7, 1,
       [](Door& d, auto&) { at(d, 1, 1); }},
      {"down, right, left", esc + "[3B" + esc + "[5C" + esc + "[2d", 7, 1,
       [](Door& d, auto&) { at(d, 13, 13); }},
      {"to row and column", esc + "[5;20H", 7, 1, [](Door& d, auto&) { at(d, 20, 5); }},
      {"0 and missing count as 1", esc + "[;7f", 7, 1, [](Door& d, auto&) { at(d, 7, 1); }},
      {"home", esc + "[H", 7, 1, [](Door& d, auto&) { at(d, 1, 1); }},
      {"off the screen: no move", esc + "[30;5H", 7, 1, [](Door& d, auto&) { at(d, 10, 10); }},
      {"save and restore", esc + "[s" + esc + "[3;3H" + esc + "[u", 7, 1,
       [](Door& d, auto&) { at(d, 10, 10); }},
      {"upper-case S and U as well", esc + "[S" + esc + "[3;3H" + esc + "[U", 7, 1,
       [](Door& d, auto&) { at(d, 10, 10); }},
      {"restore without a save stays", esc + "[3;3H" + esc + "[u", 7, 1,
       [](Door& d, auto&) { at(d, 3, 3); }},
      {"a command not listed consumes only itself", esc + "[1;2z" + esc + "[33mX", 6, 0},
      {"an escape without [ is dropped; what follows is plain", esc + "Q" + esc + "(B", 0, 0},
      {"an escape at the end is dropped", esc + "[36mA" + esc, 3, 0},
      {"80 x 25 colour text", esc + "[=3h", 7, 1,
       [](Door& d, auto&) {
         EXPECT_EQ(d.screen.video_mode, 3);
         EXPECT_TRUE(cleared(d.screen));
         EXPECT_EQ(d.screen.window_bottom(), 25);
       }},
      {"40 x 25 black and white", esc + "[=0h", 7, 1,
       [](Door& d, auto&) { EXPECT_EQ(d.screen.video_mode, 0); }},
      {"320 x 200 colour", esc + "[=4h", 7, 1,
       [](Door& d, auto&) {
         EXPECT_EQ(d.screen.video_mode, 4);
         EXPECT_TRUE(cleared(d.screen));
         EXPECT_EQ(d.screen.cga_colour, 0);
       }},
      {"320 x 200 greys, with ?", esc + "[?5h", 7, 1,
       [](Door& d, auto&) { EXPECT_EQ(d.screen.video_mode, 5); }},
      {"640 x 200, drawn in white", esc + "[=6h", 7, 1,
       [](Door& d, auto&) {
         EXPECT_EQ(d.screen.video_mode, 6);
         EXPECT_EQ(d.screen.cga_colour, 15);
       }},
      {"line wrap, l and other modes do nothing",
       esc + "[=7h" + esc + "[=7l" + esc + "[=4l" + esc + "[=9h", 7, 1,
       [](Door& d, auto&) {
         // The mode number alone would prove little, since the door is already in mode 3. Setting
         // a mode also clears the screen, so the letters still being there show that no mode was
         // set.
         EXPECT_EQ(d.screen.video_mode, 3);
         EXPECT_FALSE(cleared(d.screen));
       }},
      {"three notes, the whole sequence consumed", esc + "[MFT120L8CDE\x0e", 7, 1,
       [](Door&, fakes::FakeSpeaker& s) { EXPECT_EQ(s.tones.size(), 3u); }},
      {"reading goes on after the 14", esc + "[MBL8C\x0e" + esc + "[32mX", 2, 0,
       [](Door&, fakes::FakeSpeaker& s) { EXPECT_EQ(s.tones.size(), 1u); }},
      {"lower case introduces music too", esc + "[mfC\x0e", 7, 1,
       [](Door& d, fakes::FakeSpeaker& s) {
         EXPECT_EQ(s.tones.size(), 1u);
         EXPECT_EQ(d.screen.attribute, 0x07);
       }},
      {"without its 14 nothing plays; the rest is read as plain", esc + "[MFCDE", 0, 0,
       [](Door&, fakes::FakeSpeaker& s) { EXPECT_TRUE(s.tones.empty()); }},
      {"ESC [ M with another letter is a colour code", esc + "[MX", 0, 0,
       [](Door& d, fakes::FakeSpeaker& s) {
         // Only F or B after the M introduces music here. Otherwise the M acts like the m of a
         // colour code, and without parameters that gives the normal colour 7; the X is then plain
         // text.
         EXPECT_TRUE(s.tones.empty());
         EXPECT_EQ(d.screen.attribute, 7);
       }},
      {"with a parameter it is never music", esc + "[0MFC\x0e", 0, 0,
       [](Door&, fakes::FakeSpeaker& s) { EXPECT_TRUE(s.tones.empty()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Bold, the video mode, the cursor and the recorded tones all live in the door and would leak
    // from one case into the next.
    fresh_door();
    uint16_t fg = 7, bg = 1;
    ansi::ansi_replay(door(), c.line, fg, bg);
    EXPECT_EQ(fg, c.foreground);
    EXPECT_EQ(bg, c.background);
    if (c.check) c.check(door(), *speaker_);
    EXPECT_EQ(t_->link->sent, "") << "nothing goes to the caller";
  }
}

TEST_F(AnsiReplay, PlainCharactersAreNotShown) {
  uint16_t fg = 0, bg = 0;
  ansi::ansi_replay(door(), "Hello\r\n\x1b[1;32mthere", fg, bg);
  EXPECT_EQ(screen().at(10, 10), (Cell{'x', 0x1E}));
  // This is where the second line of text would begin if the carriage return and line feed were
  // obeyed.
  EXPECT_EQ(screen().at(1, 11), (Cell{'x', 0x1E}));
  EXPECT_EQ(screen().where_x(), 10);
  EXPECT_EQ(screen().where_y(), 10);
}

TEST_F(AnsiReplay, BoldLastsForTheRunEverythingElseForOneLine) {
  uint16_t fg = 0, bg = 0;
  ansi::ansi_replay(door(), "\x1b[1m\x1b[s", fg, bg);
  // Blue is 1, and the bold left on by the first line makes it 9. The ESC [ u finds no saved
  // place, so the cursor stays at 3,3 rather than going back to 10,10.
  ansi::ansi_replay(door(), "\x1b[34mX\x1b[3;3H\x1b[u", fg, bg);
  EXPECT_EQ(fg, 9);
  EXPECT_EQ(screen().where_x(), 3) << "the saved place belonged to the first line";
  // A leading 0 switches the lasting bold off, so the same blue is now plain 1.
  ansi::ansi_replay(door(), "\x1b[0m\x1b[34mX", fg, bg);
  EXPECT_EQ(fg, 1);
}

TEST_F(AnsiReplay, ALineIsCutAt255) {
  uint16_t fg = 7, bg = 7;
  // The escapes are dropped one by one but fill the 255 places, so the X is cut off. Had it been
  // read as plain text without a colour code, the foreground would have come back as 0.
  ansi::ansi_replay(door(), std::string(255, '\x1b') + "X", fg, bg);
  EXPECT_EQ(fg, 7);
}

}  // namespace FILE_LOCAL
}  // namespace

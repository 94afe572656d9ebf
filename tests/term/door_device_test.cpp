#include "term/door_device.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <utility>

#include "bbs/hot_key_state.h"
#include "support/key_bytes.h"
#include "support/screen_text.h"
#include "support/started_door.h"
#include "term/fossil.h"
#include "term/keys.h"
#include "term/std_output.h"

namespace {
namespace FILE_LOCAL {

using namespace term;
using support::bytes;
using support::Terminal;

using support::kEsc;

// Column of the first character shown on a row; 0 when the row is blank.
int first_shown(const Door& door, int row) {
  for (int c = 1; c <= 80; ++c)
    if (door.screen.at(c, row).ch != ' ') return c;
  return 0;
}

// count_poll has no state of its own, so its count is kept here and a test has to set it to 0
// before use.
int polls_seen = 0;
void count_poll(Door&) { ++polls_seen; }

TEST(DoorDevice, HandsWritesOverIn128ByteBlocksEachCentredOnItsOwn) {
  auto t = support::make_started_door(Terminal::ansi);
  Door& door = **t;
  // Each poll after a block takes one of these sysop keys.
  polls_seen = 0;
  door.hot->hot_key_table[45] = count_poll;
  t->keyboard->type(bytes({0, 45, 0, 45, 0, 45, 0, 45, 0, 45}));

  std::string second = "`C:Hi\r\n";
  std::string text = std::string(128, 'a') + second + std::string(128 - second.size(), 'b') +
                     "`C:" + std::string(41, 'c');
  ASSERT_EQ(text.size(), 300u);
  door_write(door, text);
  EXPECT_EQ(polls_seen, 3);
  // The first block leaves the cursor at column 49 of row 2, where the second
  // centres "Hi"; the third starts with "`C:" too and centres its 41 c's on row 4.
  // "`C:" itself shows nothing.
  std::string block2 = text.substr(131, 125), block3 = text.substr(259);
  EXPECT_EQ(t->link->sent, std::string(128, 'a') + kEsc + "[9D" + block2 + kEsc + "[21D" + block3);
  EXPECT_EQ(door.screen.at(40, 2).ch, 'H');
  EXPECT_EQ(first_shown(door, 4), 1);
  EXPECT_EQ(door.screen.at(21, 4).ch, 'c');
  EXPECT_EQ(door.screen.at(20, 4).ch, 'b');
}

TEST(DoorDevice, CentresABlockThatStartsWithTheCentringCode) {
  // The start column is 41 less half the visible length, rounded down: 5 characters start at 41 -
  // 2 = 39. Colour codes do not count, nor does what follows the line end, and 80 or 81 characters
  // start at column 1.
  const std::pair<std::string, int> cases[] = {
      {"`C:Hello", 39},
      {"`c:Hello", 39},
      {"`C:`F14:Hi", 40},
      {"`C:Hi\r\n" + std::string(60, 'x'), 40},
      {"`C:" + std::string(81, 'x'), 1},
      {"`C:" + std::string(80, 'x'), 1},
      {"`C:", 41},
      {" `C:Hello", 2},  // not at the start of the block
  };
  for (const auto& [text, column] : cases) {
    auto t = support::make_started_door(Terminal::ansi);
    door_write(**t, text);
    // The code alone shows no character to look for, so the cursor's column is checked instead.
    if (text == "`C:")
      EXPECT_EQ((**t).screen.where_x(), column);
    else
      EXPECT_EQ(first_shown(**t, 1), column) << text;
  }
}

TEST(DoorDevice, CentringWorksFromTheCurrentRowAndForPlainCallers) {
  auto t = support::make_started_door(Terminal::plain);
  Door& door = **t;
  door_write(door, "abc\r\n");
  door_write(door, "`C:Hello");
  EXPECT_EQ(first_shown(door, 2), 39);
  // A plain caller gets no cursor sequence; 38 spaces bring the text to column 39.
  EXPECT_EQ(t->link->sent, "abc\r\n" + std::string(38, ' ') + "Hello");
}

// A long screen is on its way while the rest of it is made; a short one
// waits in the queue for whoever pushes it.
TEST(DoorDevice, ALongWriteGoesToTheLineEveryFewKilobytes) {
  auto t = support::make_started_door(Terminal::ansi);
  const int before = t->link->flushes;
  door_write(**t, std::string(kPushAfterBytes, 'x'));
  EXPECT_EQ(t->link->flushes, before);  // the push comes with the next block
  door_write(**t, "y");
  EXPECT_EQ(t->link->flushes, before + 1);
  door_write(**t, std::string(kPushAfterBytes * 3, 'z'));
  // Two more pushes and not three: the last kPushAfterBytes are again held until another block
  // comes.
  EXPECT_EQ(t->link->flushes, before + 3);
  EXPECT_EQ(t->link->sent.size(), kPushAfterBytes * 4 + 1);
}

TEST(DoorDevice, StandardOutputIsTheConsoleUntilInstalled) {
  auto t = support::make_started_door(Terminal::ansi);
  Door& door = **t;
  // The device was installed by make_started_door, so it has to be taken out first to see the
  // state before installation.
  remove_door_device(door);
  std_writeln(door, "local");
  EXPECT_EQ(t->link->sent, "");
  EXPECT_EQ(t->console.str(), "local\r\n");
  install_door_device(door);
  std_write(door, "both");
  EXPECT_EQ(t->link->sent, "both");
  // "local" was drawn on row 1 although the caller never got it, so "both" starts on row 2.
  EXPECT_EQ(first_shown(door, 2), 1);
  console_write(door, "!");
  EXPECT_EQ(t->link->sent, "both");
}

TEST(DoorDevice, ShutOutCallerSeesNothingButTheScreenShowsIt) {
  for (Terminal terminal : {Terminal::ansi, Terminal::avatar}) {
    auto t = support::make_started_door(terminal);
    (*t)->link.sysop_only = true;
    // The commands go to row 3, column 5, repeat an x four times, set colour 14 and clear the
    // screen. They must still be carried out locally, not just kept from the line.
    door_write(**t, "secret" + bytes({22, 8, 3, 5, 25, 'x', 4, 22, 1, 14, 12}));
    EXPECT_EQ(t->link->sent, "");
    EXPECT_EQ((*t)->screen.at(1, 1).ch, ' ');  // cleared by the last command
    // The clear sets colour 3, replacing the 14 set just before it.
    EXPECT_EQ((*t)->screen.attribute, 3);
  }
}

// Seeded screen art of the kinds the output pipeline takes in runs: text
// with code page 437 glyphs, ANSI sequences, line ends, and for an AVATAR
// caller AVATAR commands.
std::string generated_art(uint32_t seed, bool avatar) {
  // The seed fixes the sequence, so both doors get the same art and a failure can be repeated by
  // its seed in the same build.
  std::mt19937 rng(seed);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string s;
  while (s.size() < 3000) {
    // Kinds 0 to 4 are text and ANSI; 5 to 10 are AVATAR commands and are drawn just for that art.
    switch (pick(0, avatar ? 10 : 4)) {
      case 0:
        // Up to 90 characters, more than a row holds, so that runs cross the wrap.
        for (int n = pick(1, 90); n > 0; --n)
          s.push_back(pick(0, 2) ? static_cast<char>(pick('A', 'z'))
                                 : static_cast<char>(pick(0xA0, 0xFE)));
        break;
      case 1:
        // Row 0, row 26 and columns 0, 81 and 82 lie off the screen on purpose, to bring in
        // positions that need clamping.
        s += kEsc + "[" + std::to_string(pick(0, 26)) + ";" + std::to_string(pick(0, 82)) + "H";
        break;
      case 2:
        s += kEsc + "[0;" + std::to_string(pick(30, 37)) + ";" + std::to_string(pick(40, 47)) + "m";
        break;
      case 3:
        s += pick(0, 1) ? "\r\n" : kEsc + "[" + std::to_string(pick(0, 2)) + "JK"[pick(0, 1)];
        break;
      case 4:
        s += kEsc + "[" + std::to_string(pick(1, 30)) + "ABCD"[pick(0, 3)];
        break;
      case 5:
        s += bytes({22, 8, pick(1, 25), pick(1, 80)});
        break;
      case 6:
        s += bytes({22, 1, pick(1, 127)}) + bytes({25, pick(0xB0, 0xDF), pick(0, 90)});
        break;
      case 7: {
        // A repeat pattern: text, maybe with a repeat of its own.
        std::string pattern(static_cast<size_t>(pick(1, 6)), static_cast<char>(pick('a', 'z')));
        if (pick(0, 1)) pattern += bytes({25, pick(0xB0, 0xDF), pick(1, 9)});
        // The length byte counts the pattern's bytes as sent, including the three of an inner
        // repeat. The count that follows may be 0.
        s += bytes({22, 25, static_cast<int>(pattern.size())}) + pattern + bytes({pick(0, 4)});
        break;
      }
      case 8:
        // A control repeated keeps its meaning each time.
        s += bytes({25, std::array{7, 8, 10, 13, 1}[static_cast<size_t>(pick(0, 4))], pick(0, 3)});
        break;
      case 9:
        s += bytes({22, 9});  // insert mode, until the next command
        break;
      default:
        // Clearing to the end of the line comes five times as often as clearing the screen, which
        // would wipe the evidence of earlier differences.
        s += pick(0, 5) ? bytes({22, 7}) : bytes({12});
        break;
    }
  }
  return s;
}

TEST(DoorDevice, AWriteInOnePieceSendsAndDrawsWhatItsBytesDoOneByOne) {
  // An ANSI caller of AVATAR art gets what the commands did; one of the
  // xterm kind (UTF-8) has its wrapped lines ended and its clears homed.
  struct Caller {
    Terminal terminal;
    bool avatar_art, xterm;
  };
  for (auto [terminal, avatar_art, xterm] :
       {Caller{Terminal::ansi, false, false}, Caller{Terminal::avatar, true, false},
        Caller{Terminal::ansi, true, false}, Caller{Terminal::ansi, false, true},
        Caller{Terminal::ansi, true, true}}) {
    for (bool window : {false, true}) {
      for (uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(testing::Message()
                     << "avatar caller " << (terminal == Terminal::avatar) << " art " << avatar_art
                     << " xterm " << xterm << " window " << window << " seed " << seed);
        // Ending on the last column or the one before it leaves the wrap in doubt or not.
        const std::string art =
            generated_art(seed, avatar_art) + kEsc + "[3;71H" + std::string(9 + seed % 2, 'w');
        auto whole = support::make_started_door(terminal);
        auto single = support::make_started_door(terminal);
        whole->link->utf8 = single->link->utf8 = xterm;
        if (window) {
          (*whole)->screen.set_window(10, 5, 60, 20);
          (*single)->screen.set_window(10, 5, 60, 20);
        }
        door_write(**whole, art);
        for (char c : art) door_write(**single, std::string_view(&c, 1));
        ASSERT_EQ(whole->link->sent, single->link->sent);
        ASSERT_TRUE(support::same_cells((*whole)->screen, (*single)->screen));
        EXPECT_EQ((*whole)->screen.cursor_column(), (*single)->screen.cursor_column());
        EXPECT_EQ((*whole)->screen.cursor_row(), (*single)->screen.cursor_row());
        EXPECT_EQ((*whole)->screen.attribute, (*single)->screen.attribute);
        EXPECT_EQ((*whole)->term.wrap_in_doubt, (*single)->term.wrap_in_doubt);
      }
    }
  }
}

// Sequences of every shape the echo reads: colours by every number (the
// extended forms, the one that looks back at the caller's colour), empty and
// ";"-only lists, numbers past the byte and past five digits, more than a
// hundred parameters, those the grammar must take a step at a time
// (controls, ESC, leaders, intermediates and ":" inside), and those with
// bytes inside that the stages ahead of the echo act on (a backtick code, an
// AVATAR command, a control code).
std::string sequence_shapes() {
  std::string s = kEsc + "[2J";
  for (int p = 0; p <= 255; ++p) {
    s += kEsc + "[" + std::to_string(p) + "mx";
    s += kEsc + "[1;" + std::to_string(p) + ";5my" + kEsc + "[25;" + std::to_string(p % 50) +
         "m\xDB";
  }
  for (const char* q : {"[38;5;200;1m",
                        "[48;2;1;2;3;4;44m",
                        "[38m",
                        "[38;5m",
                        "[48;2;9m",
                        "[m",
                        "[;m",
                        "[;;31m",
                        "[0000000031m",
                        "[99999999H",
                        "[300;300H",
                        "[5;10H",
                        "[2;3f",
                        "[K",
                        "[1K",
                        "[2K",
                        "[J",
                        "[3A",
                        "[B",
                        "[200C",
                        "[0D",
                        "[s",
                        "[u",
                        "[3\n1m",
                        "[3\x1b[32m",
                        "[?33h",
                        "[?33l",
                        "[=7l",
                        "[=7h",
                        "[?7l",
                        "[?7h",
                        "[1 q",
                        "[3:1m",
                        "[>1m",
                        "[1;2",
                        "[\x7f"
                        "31m",
                        "[3\x18"
                        "1m",
                        "[3``1m",
                        "[0ma``b``",
                        "[2\x16\x01\x1f"
                        "5m",
                        "[1;\x07"
                        "5H",
                        "[2@",
                        "[3P",
                        "[L",
                        "[M",
                        "(B",
                        "7"})
    s += kEsc + q + "z\xB0\t\r\n";
  s += kEsc + "[";
  for (int i = 0; i < 120; ++i) s += "3" + std::to_string(i % 8) + ";";
  s += "m";
  return s + "end" + kEsc + "[3;71H" + std::string(10, 'w');
}

TEST(DoorDevice, SequencesCutAnywhereDrawAndSendAsWholeAndByteByByte) {
  const std::string art = sequence_shapes();
  for (bool xterm : {false, true}) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(testing::Message() << "xterm " << xterm << " seed " << seed);
      auto whole = support::make_started_door(Terminal::ansi);
      auto cut = support::make_started_door(Terminal::ansi);
      auto single = support::make_started_door(Terminal::ansi);
      // With abort keys set every byte takes the byte-wise way through the stages.
      auto bytewise = support::make_started_door(Terminal::ansi);
      whole->link->utf8 = cut->link->utf8 = single->link->utf8 = bytewise->link->utf8 = xterm;
      start_abortable(**bytewise, "\x7f");
      door_write(**bytewise, art);
      door_write(**whole, art);
      std::mt19937 rng(seed);
      for (size_t at = 0; at < art.size();) {
        const size_t n = std::uniform_int_distribution<size_t>(1, 40)(rng);
        door_write(**cut, std::string_view(art).substr(at, n));
        at += n;
      }
      for (char c : art) door_write(**single, std::string_view(&c, 1));
      for (auto* other : {&cut, &single, &bytewise}) {
        ASSERT_EQ(whole->link->sent, (*other)->link->sent);
        ASSERT_TRUE(support::same_cells((*whole)->screen, (**other)->screen));
        EXPECT_EQ((*whole)->screen.cursor_column(), (**other)->screen.cursor_column());
        EXPECT_EQ((*whole)->screen.cursor_row(), (**other)->screen.cursor_row());
        EXPECT_EQ((*whole)->screen.attribute, (**other)->screen.attribute);
        EXPECT_EQ((*whole)->screen.ice_colours, (**other)->screen.ice_colours);
        EXPECT_EQ((*whole)->term.sent_attribute, (**other)->term.sent_attribute);
      }
    }
  }
}

TEST(AbortableOutput, AnAbortKeyWritesTheCurrentByteAndSwallowsTheRest) {
  auto t = support::make_started_door(Terminal::ansi);
  Door& door = **t;
  // Starting an abortable display drains the link once, before output is watched for keys.
  start_abortable(door, "sS");
  EXPECT_EQ(t->link->drains, 1);
  t->link->arrive("s");
  // The key is looked for after a byte has gone out, so the H is sent although the s was there
  // first. The second write finds the display aborted and sends nothing.
  door_write(door, "Hello world");
  door_write(door, "more");
  EXPECT_EQ(t->link->sent, "H");
  EXPECT_EQ(door.screen.at(2, 1).ch, ' ');
  EXPECT_TRUE(abort_requested(door));
  // Takes the key, purges the link and ends the abortable display, so the "!" below goes out
  // again.
  EXPECT_EQ(wait_abort_key(door), 's');
  EXPECT_EQ(t->link->purges, 1);
  EXPECT_TRUE(door.device.abort.keys.empty());
  EXPECT_FALSE(door.device.abort.aborted);
  door_write(door, "!");
  EXPECT_EQ(t->link->sent, "H!");
}

TEST(AbortableOutput, AByteZeroAmongTheKeysIsNoAbort) {
  auto t = support::make_started_door(Terminal::ansi);
  Door& door = **t;
  // The explicit length keeps the zero byte; without it the string would end there and be empty.
  // No key is waiting here, and that must not match the zero in the set.
  start_abortable(door, std::string("\0s", 2));
  door_write(door, "Hello");
  EXPECT_EQ(t->link->sent, "Hello");
  EXPECT_FALSE(abort_requested(door));
}

TEST(AbortableOutput, OtherKeysDuringTheDisplayAreLost) {
  auto t = support::make_started_door(Terminal::ansi);
  Door& door = **t;
  start_abortable(door, "sS");
  // Neither the q nor the arrow key is in the set. Both are read during the display and dropped,
  // so nothing is left to poll afterwards.
  t->link->arrive("q\x1b[A");
  door_write(door, "Hello");
  EXPECT_EQ(t->link->sent, "Hello");
  EXPECT_FALSE(poll_input(door));
  t->keyboard->type("S");  // the sysop's keys abort too
  door_write(door, "xyz");
  EXPECT_EQ(t->link->sent, "Hellox");
  EXPECT_EQ(wait_abort_key(door), 'S');
  EXPECT_TRUE(door.keys.last_key_local);
}

TEST(AbortableOutput, AbortRequestedLooksAtOneKey) {
  auto t = support::make_started_door(Terminal::ansi);
  Door& door = **t;
  t->link->arrive("k");
  // Without a set the key is just looked at, which is why read_key still finds it.
  EXPECT_TRUE(abort_requested(door));  // no set: any key, and it stays
  EXPECT_EQ(read_key(door), 'k');

  start_abortable(door, "p");
  t->link->arrive("x");
  // With a set, a key outside it is used up by the look. The arrow key below goes as a whole and
  // leaves no part of its sequence behind.
  EXPECT_FALSE(abort_requested(door));
  EXPECT_FALSE(poll_input(door));
  t->link->arrive("\x1b[A");
  EXPECT_FALSE(abort_requested(door));
  EXPECT_FALSE(poll_input(door));
  t->link->arrive("p");
  EXPECT_TRUE(abort_requested(door));
  // A key of the set stays queued for wait_abort_key to take.
  EXPECT_EQ(door.keys.remote_keys, "p");
}

TEST(AbortableOutput, WaitAbortKeyWaitsForAKeyOfTheSet) {
  auto t = support::make_started_door(Terminal::ansi);
  Door& door = **t;
  start_abortable(door, "\r");
  t->link->arrive("ab", 1000);
  t->link->arrive("\r", 2000);
  EXPECT_EQ(wait_abort_key(door), '\r');
  // The a and b at 1000 do not end the wait; the clock stands at 2000, when the carriage return
  // came.
  EXPECT_EQ(t->clock->monotonic_ms(), 2000u);
}

TEST(AbortableOutput, ALocalCallNeitherDrainsNorPurges) {
  auto t = support::make_started_door(Terminal::ansi);
  Door& door = **t;
  // The display and the abort work as for a remote caller, one byte and then silence, but the link
  // is left alone.
  door.call.local_mode = true;
  start_abortable(door, "s");
  t->keyboard->type("s");
  door_write(door, "ab");
  EXPECT_EQ(door.screen.at(1, 1).ch, 'a');
  EXPECT_EQ(door.screen.at(2, 1).ch, ' ');
  EXPECT_EQ(wait_abort_key(door), 's');
  EXPECT_EQ(t->link->drains, 0);
  EXPECT_EQ(t->link->purges, 0);
}

TEST(ScreenSave, RestoresTheWholeScreenCursorAndColour) {
  auto t = support::make_started_door(Terminal::ansi);
  Door& door = **t;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      door.screen.put(c, r, {static_cast<uint8_t>('A' + (r + c) % 26), static_cast<uint8_t>(r)});
  door.screen.set_cursor_absolute(17, 9);
  door.term.sent_attribute = 0x1E;
  door.record.set_status_line(4);
  auto before = door.screen;
  ScreenSave save = save_screen(door, 1, 1, 80, 25);
  EXPECT_EQ(save.cells.size(), 2000u);
  EXPECT_EQ(save.status_page, 4);

  door.screen.attribute = 0;
  door.screen.clear();
  door.term.sent_attribute = 7;
  restore_screen(door, save);
  EXPECT_TRUE(support::same_cells(door.screen, before, 1, 25));
  // The status line is drawn afresh with the saved page.
  EXPECT_EQ(door.screen.status_at(1, 1).ch, 'L');  // "Last Caller: ..." of page 4
  EXPECT_EQ(door.screen.cursor_column(), 17);
  EXPECT_EQ(door.screen.cursor_row(), 9);
  EXPECT_EQ(door.screen.attribute, 0x1E);
  EXPECT_EQ(door.term.sent_attribute, 0x1E);
}

TEST(ScreenSave, ARectangleBringsBackOnlyItsCellsAndIsClippedToTheScreen) {
  auto t = support::make_started_door(Terminal::ansi);
  Door& door = **t;
  door.screen.write(std::string(80, 'x'));
  // A width of 20 from column 75 is cut to the 6 columns up to 80; with 2 rows that makes 12
  // cells.
  ScreenSave save = save_screen(door, 75, 1, 20, 2);
  EXPECT_EQ(save.width, 6);
  EXPECT_EQ(save.cells.size(), 12u);
  door.screen.attribute = 7;
  door.screen.clear();
  restore_screen(door, save);
  // Just outside the saved rectangle, so it stays cleared.
  EXPECT_EQ(door.screen.at(74, 1).ch, ' ');
  EXPECT_EQ(door.screen.at(75, 1).ch, 'x');
  EXPECT_EQ(door.screen.at(80, 1).ch, 'x');
}

TEST(ReadLine, EditsAndEchoesTheLine) {
  auto t = support::make_started_door(Terminal::ansi);
  Door& door = **t;
  // The backspace takes back the b. Byte 1, ESC and the extended key 0, 72 add nothing to the line
  // and are not echoed.
  t->keyboard->type("ab\bc`" + bytes({1, 27, 0, 72}) + "\r");
  EXPECT_EQ(read_line(door), "ac`");
  // The echo writes the backtick doubled, so that the caller sees one.
  EXPECT_EQ(t->link->sent, "ab\b \bc`\r\n");
}

TEST(ReadLine, KeepsAt126CharactersAndDropsTheRest) {
  auto t = support::make_started_door(Terminal::ansi);
  Door& door = **t;
  t->link->arrive(std::string(126, 'a') + "bcd\r");
  // The three characters past the limit are neither kept nor echoed, yet the carriage return after
  // them still ends the line.
  EXPECT_EQ(read_line(door), std::string(126, 'a'));
  EXPECT_EQ(t->link->sent, std::string(126, 'a') + "\r\n");
}

}  // namespace FILE_LOCAL
}  // namespace

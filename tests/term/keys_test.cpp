/*
 * Checks how what the caller sends and what the sysop types become the one stream of bytes that
 * read_key returns. poll_input gathers input into two buffers in door.keys, one for each side, and
 * read_key takes from them, the sysop's first. A special key is two bytes, a 0 and then a scan
 * code, and the caller's escape sequences and control bytes are turned into that form. The sysop's
 * special keys may run a handler from the hot key table instead. Arrivals are scheduled on a test
 * clock, so the time-outs that tell a lone Esc from a sequence can be checked.
 */
#include "term/keys.h"

#include <gtest/gtest.h>

#include "bbs/hot_key_state.h"
#include "platform/end_exceptions.h"
#include "support/started_door.h"
#include "term/door_device.h"

namespace {
namespace FILE_LOCAL {

using namespace term;
using support::bytes;

// Reads exactly n bytes, blocking until they come, so n must not exceed what the test supplies. A
// special key counts as two.
std::string read_n(Door& door, size_t n) {
  std::string out;
  while (out.size() < n) out.push_back(static_cast<char>(read_key(door)));
  return out;
}

TEST(RemoteKeys, AreTranslatedToPcKeys) {
  // Left is what the caller sends, right the bytes read_key must return. Control bytes can stand
  // for special keys too: 3 (Ctrl-C) becomes 0, 81, the PC's Page Down.
  const std::pair<std::string, std::string> cases[] = {
      {"\x1b[A", bytes({0, 72})},
      {"\x1b[B", bytes({0, 80})},
      {"\x1b[C", bytes({0, 77})},
      {"\x1b[D", bytes({0, 75})},
      {"\x1b[H", bytes({0, 71})},
      {"\x1b[K", bytes({0, 79})},
      // The cursor keys as VT220 and xterm terminals send them.
      {"\x1b[1~", bytes({0, 71})},
      {"\x1b[2~", bytes({0, 82})},
      {"\x1b[3~", bytes({0, 83})},
      {"\x1b[4~", bytes({0, 79})},
      {"\x1b[5~", bytes({0, 73})},
      {"\x1b[6~", bytes({0, 81})},
      {"\x1b[F", bytes({0, 79})},
      {"\x1bOA", bytes({0, 72})},
      {"\x1bOB", bytes({0, 80})},
      {"\x1bOC", bytes({0, 77})},
      {"\x1bOD", bytes({0, 75})},
      {"\x1bOH", bytes({0, 71})},
      {"\x1bOF", bytes({0, 79})},
      {"\x1bx", bytes({27, 'x'})},
      {bytes({1}), bytes({0, 115})},
      {bytes({3}), bytes({0, 81})},
      {bytes({6}), bytes({0, 116})},
      {bytes({7}), bytes({0, 83})},
      {bytes({18}), bytes({0, 73})},
      {bytes({22}), bytes({0, 82})},
      {bytes({127}), bytes({0, 83})},
      {bytes({0, 35}), bytes({0, 35})},
      // A 0 inside an ESC sequence starts a two-byte key of its own.
      {bytes({27, 0, 72}), bytes({27, 0, 72})},
      {bytes({27, 91, 0, 80}), bytes({27, 91, 0, 80})},
      {"a", "a"},
      {"\r", "\r"},
  };
  for (const auto& [from, want] : cases) {
    auto t = support::make_started_door();
    t->link->arrive(from);
    EXPECT_EQ(read_n(**t, want.size()), want) << testing::PrintToString(from);
    EXPECT_FALSE((*t)->keys.last_key_local);
    // Nothing may be left over, such as the tail of a sequence already turned into a key.
    EXPECT_FALSE(poll_input(**t));
  }
}

// Any other complete sequence is no key at all: none of its bytes may reach
// the menu as a hot key. A control key or a character 128-255 cuts a
// sequence off and counts; ESC starts a new one.
TEST(RemoteKeys, OtherSequencesAreDroppedWhole) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x1bOP", ""},  // F1
      {"\x1bOQ\x1bOR\x1bOS", ""},
      {"\x1b[1;3P", ""},   // Alt-F1
      {"\x1b[Z", ""},      // Shift-Tab
      {"\x1b[1;5A", ""},   // Ctrl-Up
      {"\x1b[15~", ""},    // F5
      {"\x1b[?1;2c", ""},  // a terminal's answer to a query
      {"\x1b[ q", ""},
      {"\x1b[9~", ""},
      {"\x1b[1" + bytes({3}), bytes({0, 81})},
      {"\x1b[1" + bytes({0, 35}), bytes({0, 35})},
      {"\x1b[1\x82", "\x82"},
      {"\x1b[1\x1b[B", bytes({0, 80})},
      {"\x1bO\x1bOA", bytes({0, 72})},
  };
  for (const auto& [from, want] : cases) {
    auto t = support::make_started_door();
    // The x gives read_key something to return when the sequence yields nothing. It also shows
    // where the sequence was taken to end: a leftover byte would come before it, and a sequence
    // read too far would swallow it.
    t->link->arrive(from + "x");
    EXPECT_EQ(read_n(**t, want.size() + 1), want + "x") << testing::PrintToString(from);
  }
}

// ESC O and nothing quick after it are Esc and O, as with any other letter.
TEST(RemoteKeys, EscOAloneIsTwoKeys) {
  auto t = support::make_started_door();
  t->link->arrive("\x1bO");
  // Had the A come at once, this would be the Up key of the first table.
  t->link->arrive("A", 500);
  EXPECT_EQ(read_n(**t, 3), "\x1bOA");
}

TEST(RemoteKeys, EscAloneCountsAfter100Ms) {
  auto t = support::make_started_door();
  t->link->arrive("\x1b");
  t->link->arrive("[A", 150);
  // The wait ends at 100 ms, so the "[A" of 150 ms is too late to join the Esc and comes through
  // as two plain characters. Below, at 50 ms, it is in time and makes one Up key.
  EXPECT_EQ(read_key(**t), 27);
  EXPECT_EQ(t->clock->monotonic_ms(), 100u);
  EXPECT_EQ(read_n(**t, 2), "[A");

  auto quick = support::make_started_door();
  quick->link->arrive("\x1b");
  quick->link->arrive("[A", 50);
  EXPECT_EQ(read_n(**quick, 2), bytes({0, 72}));
}

TEST(RemoteKeys, EscBracketGivesUpAfterASecond) {
  auto t = support::make_started_door();
  t->link->arrive("\x1b[");
  // Once the bracket is there, the wait for the rest is longer than after a bare Esc, but an A at
  // 5000 ms is still past it.
  t->link->arrive("A", 5000);
  EXPECT_EQ(read_n(**t, 2), "\x1b[");
  EXPECT_LE(t->clock->monotonic_ms(), 1200u);
  EXPECT_EQ(read_key(**t), 'A');
}

TEST(Keys, LocalKeysGoFirstButNeverSplitACallersPair) {
  auto t = support::make_started_door();
  Door& door = **t;
  t->keyboard->type("x");
  t->keyboard->type("y", 10);
  t->link->arrive("\x1b[A");
  EXPECT_EQ(read_key(door), 'x');
  EXPECT_TRUE(door.keys.last_key_local);
  EXPECT_EQ(read_key(door), 0);
  EXPECT_FALSE(door.keys.last_key_local);
  EXPECT_TRUE(door.keys.remote_pair_pending);
  // By now y is waiting, and the local side normally goes first. Handing it over here would make
  // the reader take 0, 'y' as one key, so the pending 72 must come before it.
  t->clock->advance_ms(20);  // the sysop types y meanwhile
  EXPECT_EQ(read_key(door), 72);
  EXPECT_EQ(read_key(door), 'y');
  EXPECT_TRUE(door.keys.last_key_local);
}

TEST(Keys, BuffersStopTakingAt250AndLoseNothing) {
  auto t = support::make_started_door();
  Door& door = **t;
  std::string typed;
  for (int i = 0; i < 300; ++i) typed.push_back(static_cast<char>('a' + i % 26));
  t->keyboard->type(typed);
  t->link->arrive(typed);
  // More polls than the limit, so a buffer that kept taking would overshoot. The last 50 keys of
  // each side stay at their source until reading makes room, and all 600 then come out in order,
  // the sysop's 300 first.
  for (int i = 0; i < 300; ++i) poll_input(door);
  EXPECT_EQ(door.keys.local_keys.size(), kKeyBufferLimit);
  EXPECT_EQ(door.keys.remote_keys.size(), kKeyBufferLimit);
  EXPECT_EQ(read_n(door, 600), typed + typed);
}

TEST(Keys, ReadKeyBlocksInTheWaiterInsteadOfSpinning) {
  auto t = support::make_started_door();
  t->keyboard->type("z", 60000);
  EXPECT_EQ(read_key(**t), 'z');
  EXPECT_EQ(t->clock->monotonic_ms(), 60000u);
  // Checking for a key at short intervals over that minute would need far more waits than this.
  EXPECT_LE(t->waiter->waits, 2);
}

TEST(Keys, BeforeStartUpOnlyTheConsoleIsRead) {
  auto t = support::make_started_door();
  Door& door = **t;
  door.call.door_started = false;
  t->link->arrive("r");
  EXPECT_FALSE(poll_input(door));
  t->keyboard->type("q", 30);
  EXPECT_EQ(read_key(door), 'q');
  // Before start-up the key goes straight to the reader, without passing through either buffer.
  EXPECT_TRUE(door.keys.local_keys.empty());
  EXPECT_TRUE(door.keys.remote_keys.empty());
}

TEST(Keys, ALocalCallNeverReadsTheLine) {
  auto t = support::make_started_door();
  (*t)->call.local_mode = true;
  t->link->arrive("r");
  EXPECT_FALSE(poll_input(**t));
  EXPECT_TRUE(t->link->byte_waiting());
}

TEST(Keys, FlushAndWaitKeyIn) {
  auto t = support::make_started_door();
  Door& door = **t;
  t->link->arrive("abc");
  flush_input(door);
  EXPECT_FALSE(poll_input(door));
  t->link->arrive("n\x1b[Ay!");
  // The n and the Up key are thrown away on the way to y, and what follows y stays. If only the 0
  // of the Up key were dropped, its 72 would be left to pass for the letter H.
  EXPECT_EQ(wait_key_in(door, "yY"), 'y');
  EXPECT_EQ(read_key(door), '!');  // the Up key went whole
  t->keyboard->type(bytes({'k', 0, 72}));
  // A 0 in the set accepts a special key. Its scan code is taken along with it, so nothing is left
  // for the next read. The set is built by length because the literal "\0" would convert to an
  // empty string.
  EXPECT_EQ(wait_key_in(door, std::string(1, '\0')), 0);
  EXPECT_FALSE(poll_input(door));
}

// Hot key handlers are plain functions; they report through these.
int hot_calls = 0;
bool hot_saw_enabled = true;
std::string hot_saw_abort_keys;

// Records the state a handler runs under, since the test can look only after poll_input has put it
// back.
void count_hot_key(Door& door) {
  ++hot_calls;
  hot_saw_enabled = door.hot->hot_keys_enabled;
  hot_saw_abort_keys = door.device.abort.keys;
  poll_input(door);  // a second hot key pressed meanwhile is an ordinary key
}

// Puts the recording handler in every slot of the table, so that a dispatch is counted whichever
// key caused it.
class HotKeys : public testing::Test {
 protected:
  // The recorders are globals and outlive a test. They start at values that a handler's run must
  // change, so a stale value cannot pass for a recorded one.
  void SetUp() override {
    hot_calls = 0;
    hot_saw_enabled = true;
    hot_saw_abort_keys = "unset";
    t = support::make_started_door();
    (*t)->hot->hot_key_table.fill(count_hot_key);
  }
  std::unique_ptr<support::TestDoor> t;
};

TEST_F(HotKeys, OnlyTheSysopsKeyboardDispatches) {
  Door& door = **t;
  door.device.abort.keys = "sS";
  t->keyboard->type(bytes({0, 35, 0, 35}));
  // The first Alt-H runs the handler with hot keys off and the abort set empty. The handler's own
  // poll then takes the second Alt-H as an ordinary key, and this is why the call reports one
  // waiting. Both settings are back afterwards.
  EXPECT_TRUE(poll_input(door));
  EXPECT_EQ(hot_calls, 1);
  EXPECT_FALSE(hot_saw_enabled);
  EXPECT_EQ(hot_saw_abort_keys, "");
  EXPECT_TRUE(door.hot->hot_keys_enabled);
  EXPECT_EQ(door.device.abort.keys, "sS");
  EXPECT_EQ(door.keys.local_keys, bytes({0, 35}));  // pressed while the handler ran
}

TEST_F(HotKeys, NothingTheCallerSendsDispatches) {
  Door& door = **t;
  const std::string from_caller[] = {
      bytes({0, 35}),   // Alt-H as a two-byte key
      bytes({0, 59}),   // F1
      bytes({0, 68}),   // F10
      bytes({0, 150}),  // the last slot
      "\x1bOP",         // F1 as xterm sends it
      "\x1b[11~",       // F1, vt220
      "\x1b[1;3A",      // Alt-Up
      "\x1bh",          // Alt-H as a meta prefix
      bytes({0xE8}),    // Alt-H with the eighth bit
  };
  for (const std::string& seq : from_caller) {
    t->link->arrive(seq);
    while (poll_input(door)) read_key(door);
    EXPECT_TRUE(door.keys.remote_keys.empty());
  }
  EXPECT_EQ(hot_calls, 0);
  // Not dispatching does not mean losing the key: the same pair reaches the program as an ordinary
  // special key.
  t->link->arrive(bytes({0, 35}));
  EXPECT_EQ(read_n(door, 2), bytes({0, 35}));
  EXPECT_FALSE(door.keys.last_key_local);
}

TEST(FunctionKeys, NeverReachTheProgram) {
  auto t = support::make_started_door();
  std::string keys;
  // Scan codes 59 to 68 are F1 to F10.
  for (int f = 59; f <= 68; ++f) keys += bytes({0, f});
  t->keyboard->type(keys + "a");
  EXPECT_EQ(read_key(**t), 'a');
  EXPECT_TRUE((*t)->keys.local_keys.empty());
  (*t)->call.sysop_busy = true;
  t->keyboard->type(bytes({0, 63}) + "b");
  EXPECT_EQ(read_key(**t), 'b');
}

}  // namespace FILE_LOCAL
}  // namespace

namespace {
namespace FILE_LOCAL {

TEST(Keys, AHangUpWhileTheCallerIsShutOutEndsTheCallWithinASecond) {
  auto t = support::make_started_door();
  (*t)->link.sysop_only = true;
  t->link->drop_carrier_at(20000);
  // The sysop's key is far too late to end the read, so only noticing the lost carrier can. With
  // the caller shut out no input from the line would reveal it, so the wait has to look at the
  // carrier itself.
  t->keyboard->type("s", 600000);
  EXPECT_THROW(read_key(**t), platform::ProgramEnd);
  EXPECT_LE(t->clock->monotonic_ms(), 21000u);
}

TEST(Keys, WaitsDoNotSpinOnCallerInputThatIsLeftUnread) {
  auto t = support::make_started_door();
  (*t)->link.sysop_only = true;
  // These bytes stay unread while the caller is shut out. A wait that woke for them would return
  // at once, over and over, until the sysop's key at 5000 ms.
  t->link->arrive("caller");
  t->keyboard->type("s", 5000);
  EXPECT_EQ(read_key(**t), 's');
  // Once a second the line is looked at for a hang-up, no more.
  EXPECT_LE(t->waiter->waits, 6);
  (*t)->link.sysop_only = false;
  EXPECT_EQ(read_key(**t), 'c');
}

}  // namespace FILE_LOCAL
}  // namespace

namespace {
namespace FILE_LOCAL {

TEST(RemoteKeys, AZeroLeftAloneAfterEscNeverStandsWithoutItsSecondByte) {
  // In the first table a 0 after Esc had its second byte and was kept. Here that byte is not there
  // in time, so the 0 is dropped: 27, 0 and a late x read as 27, 'x'. Left in, the 0 would turn
  // the x into a scan code.
  for (const std::string& from : {bytes({27, 0}), bytes({27, 91, 0})}) {
    auto t = support::make_started_door();
    t->link->arrive(from);
    t->link->arrive("x", 5000);
    std::string got;
    while (got.size() < from.size() - 1 + 1) got.push_back(static_cast<char>(read_key(**t)));
    EXPECT_EQ(got, from.substr(0, from.size() - 1) + "x") << testing::PrintToString(from);
  }
}

}  // namespace FILE_LOCAL
}  // namespace

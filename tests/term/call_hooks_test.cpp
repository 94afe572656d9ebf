#include "term/call_hooks.h"

#include <gtest/gtest.h>

#include "support/key_bytes.h"
#include "support/screen_text.h"
#include "support/started_door.h"
#include "term/door_device.h"
#include "term/keys.h"
#include "term/terminal.h"

namespace {
namespace FILE_LOCAL {

using support::bytes;

// The terminal never reaches up: with no hooks registered (no call behind
// it) keys come through, waits end, clears and saved screens need no status
// line, and data codes and prompts are empty.
TEST(CallHooks, TheTerminalRunsWithNoCallBehindIt) {
  auto t = support::make_term_started_door();
  Door& door = **t;
  door.hooks = {};

  t->link->arrive("\x1b[Ax");
  t->keyboard->type(bytes({0, 46}));  // Alt-C: no hot key without the call
  std::string keys;
  for (int i = 0; i < 5; ++i) keys.push_back(static_cast<char>(term::read_key(door)));
  EXPECT_EQ(keys, bytes({0, 46, 0, 72, 'x'}));
  EXPECT_FALSE(term::wait_for_key(door, 200));

  const term::ScreenSave whole = term::save_screen(door, 1, 1, 80, 25);
  term::clear_screen(door);
  term::door_write(door,
                   "a\x06"
                   "Ab\x0b]001c");
  EXPECT_EQ(support::row_text(door.screen, 1, 1, 3), "abc");
  term::restore_screen(door, whole);
}

}  // namespace FILE_LOCAL
}  // namespace

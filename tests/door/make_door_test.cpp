#include "door/make_door.h"

#include <gtest/gtest.h>

#include "bbs/hot_key_state.h"

// The one factory gives every door the same parts and the call behind its
// terminal; a door of the terminal alone has neither.
TEST(MakeDoor, EveryUpperPartIsMadeAndTheCallIsRegistered) {
  std::unique_ptr<Door> door = door::make_door();
  EXPECT_TRUE(door->settings && door->hot && door->lang && door->watch && door->status &&
              door->chat && door->ansi && door->menu);
  EXPECT_NE(door->hooks.watch_step, nullptr);
  EXPECT_NE(door->hooks.inactivity_check, nullptr);
  EXPECT_NE(door->hooks.redraw_status_page, nullptr);
  EXPECT_NE(door->hooks.prompt_text, nullptr);
  EXPECT_NE(door->hooks.show_node_messages, nullptr);
  EXPECT_NE(door->hooks.run_program, nullptr);
  // Fresh parts, as a default one is.
  EXPECT_EQ(door->hot->hot_keys_enabled, HotKeyState{}.hot_keys_enabled);
}

TEST(MakeDoor, EachDoorHasPartsOfItsOwn) {
  std::unique_ptr<Door> first = door::make_door();
  std::unique_ptr<Door> second = door::make_door();
  EXPECT_NE(first->settings.get(), second->settings.get());
  EXPECT_NE(first->menu.get(), second->menu.get());
}

TEST(MakeDoor, ATerminalDoorHasNoUpperPartAndNoCall) {
  Door door;
  EXPECT_FALSE(door.settings || door.hot || door.lang || door.watch || door.status || door.chat ||
               door.ansi || door.menu);
  EXPECT_EQ(door.hooks.watch_step, nullptr);
}

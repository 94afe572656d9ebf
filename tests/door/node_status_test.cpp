// The call's status line of JSON for the sysop's tools: the caller's texts
// escaped so that no name can break the line or its fields.
#include "door/node_status.h"

#include <gtest/gtest.h>

#include "bbs/call_watch_state.h"
#include "door/menu_door_state.h"
#include "fakes/fake_clock.h"
#include "support/test_door.h"

namespace {
namespace FILE_LOCAL {

TEST(NodeStatus, CallerTextsAreJsonStringsInUtf8) {
  struct Case {
    std::string cp437, json;
  } cases[] = {
      {"Joe Caller", "\"Joe Caller\""},
      {"Say \"hi\" \\o/", "\"Say \\\"hi\\\" \\\\o/\""},
      {"Z\x81rich \xC4\xCD", "\"Z\xC3\xBCrich \xE2\x94\x80\xE2\x95\x90\""},        // ü ─ ═
      {std::string("\x01\n\x1b", 3), "\"\xE2\x98\xBA\xE2\x97\x99\xE2\x86\x90\""},  // glyphs
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(door::json_string(c.cp437), c.json) << c.cp437;
}

TEST(NodeStatus, TheLineHoldsTheCallAsTheDoorKnowsIt) {
  auto td = support::make_test_door();
  Door& door = **td;
  door.call.node_number = 4;
  door.record.set_user_name("Ann \"A\" Lee");
  door.record.set_location("K\x94ln");
  door.record.set_baud(19200);
  door.record.set_time_limit(42);
  door.record.set_wants_chat(true);
  door.menu->current_menu_name = "FILES";
  // Idle since the watch last ran, 10 seconds ago, after 5 seconds counted.
  door.watch->last_tick = static_cast<int32_t>(door.dev.clock->ticks());
  door.watch->idle_ticks = 91;
  td->clock->advance_ms(10000);
  EXPECT_EQ(door::node_status_json(door, 2),
            "{\"node\":4,\"name\":\"Ann \\\"A\\\" Lee\",\"city\":\"K\xC3\xB6ln\",\"speed\":19200,"
            "\"menu\":\"FILES\",\"time_left\":42,\"wants_chat\":true,\"watchers\":2,"
            "\"idle_seconds\":15,\"version\":\"Tavisel 3.60\"}");
  // Once the caller has typed: the time since that key, whatever the sysop typed since.
  door.keys.caller_key_ms = door.dev.clock->monotonic_ms();
  td->clock->advance_ms(7400);
  door.watch->idle_ticks = 0;
  EXPECT_NE(door::node_status_json(door, 0).find("\"idle_seconds\":7,"), std::string::npos);
}

}  // namespace FILE_LOCAL
}  // namespace

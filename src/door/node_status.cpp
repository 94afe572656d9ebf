#include "door/node_status.h"

#include <cstdio>

#include "bbs/call_watch_state.h"
#include "door.h"
#include "door/entry.h"
#include "door/menu_door_state.h"
#include "platform/clock.h"
#include "platform/cp437.h"

namespace door {

std::string json_string(std::string_view cp437) {
  const std::string utf8 = platform::cp437_to_utf8(cp437, platform::Cp437Controls::glyphs);
  std::string out = "\"";
  for (char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string node_status_json(Door& door, size_t watchers) {
  // Before the caller's first key: the watch's idle count, brought up to
  // date (it is only when the watch runs).
  uint32_t idle_ticks = door.watch->idle_ticks;
  if (door.dev.clock && door.watch->last_tick > 0) {
    const auto now = static_cast<int32_t>(door.dev.clock->ticks());
    if (now > door.watch->last_tick && !door.link.sysop_only)
      idle_ticks += static_cast<uint32_t>(now - door.watch->last_tick);
  }
  auto flag = [](bool b) { return b ? "true" : "false"; };
  std::string out = "{\"node\":" + std::to_string(door.call.node_number);
  out += ",\"name\":" + json_string(door.record.user_name());
  out += ",\"city\":" + json_string(door.record.location());
  out += ",\"speed\":" + std::to_string(door.record.baud());
  out += ",\"menu\":" + json_string(door.menu->current_menu_name);
  out += ",\"time_left\":" + std::to_string(door.record.time_limit());
  out += std::string(",\"wants_chat\":") + flag(door.record.wants_chat());
  out += ",\"watchers\":" + std::to_string(watchers);
  uint64_t idle_seconds =
      (uint64_t{idle_ticks} * 86400 + platform::kTicksPerDay / 2) / platform::kTicksPerDay;
  // Since the caller's own last key once there is one; the watch's count
  // also stops at the sysop's keys.
  if (door.keys.caller_key_ms && door.dev.clock)
    idle_seconds = (door.dev.clock->monotonic_ms() - door.keys.caller_key_ms) / 1000;
  out += ",\"idle_seconds\":" + std::to_string(idle_seconds);
  out += ",\"version\":" + json_string(kVersionText);
  return out + "}";
}

}  // namespace door

#pragma once
#include <cstddef>
#include <cstdint>

// The caller's line as the door sees it. Whether the call is local is
// door.call.local_mode.
struct LinkState {
  uint16_t fossil_port = 255;      // 255: no port open
  bool sysop_only = false;         // the caller is shut out for a while
  bool break_after_purge = false;  // send a break after throwing output away
  size_t unpushed = 0;             // bytes sent since queued output last went to the line
  uint64_t sent = 0;               // bytes handed to the line in the whole run
};

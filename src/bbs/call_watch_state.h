#pragma once
#include <cstdint>

struct Door;

// Called after every charged minute with the minutes left.
using TimeWarningHandler = void (*)(Door&, uint16_t minutes_left);
// Consulted about once a minute while nobody types; true disconnects now.
using InactivityHandler = bool (*)(Door&, uint16_t idle_minutes);

// The call watch's counters, all in BIOS ticks.
struct WatchState {
  int32_t last_tick = 0;      // tick count at the previous accounting; 0: none yet
  uint16_t minute_ticks = 0;  // ticks not yet charged as a minute
  uint16_t idle_ticks = 0;    // ticks since the last key from either side
  uint16_t idle_mark = 0;     // idle_ticks at the last inactivity check
  uint16_t shown_time_limit = 0;
  bool shown_wants_chat = false;
  int32_t clock_tick = 0;  // tick count at the last clock refresh on page 4
  TimeWarningHandler time_warning_handler = nullptr;
  InactivityHandler inactivity_handler = nullptr;
};

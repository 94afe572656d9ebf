#include "bbs/call_watch.h"

#include <algorithm>
#include <string>

#include "bbs/call_watch_state.h"
#include "bbs/language.h"
#include "bbs/status_line.h"
#include "bbs/system_log.h"
#include "door.h"
#include "platform/end_exceptions.h"
#include "term/fossil.h"
#include "term/std_output.h"
#include "term/utils.h"

namespace bbs {
namespace {
namespace FILE_LOCAL {

constexpr int32_t kMinute = static_cast<int32_t>(platform::kTicksPerMinute);

// Writes straight into the status line (row 24 its upper line, 25 its lower)
// in a colour, leaving the text attribute as it was.
void put_status_text(Door& door, int column, int row, std::string_view text, uint8_t colour) {
  uint8_t saved = door.screen.attribute;
  door.screen.attribute = colour;
  term::write_status_at(door, column - 1, row - 24, text);
  door.screen.attribute = saved;
}

int32_t ticks_now(Door& door) { return static_cast<int32_t>(door.dev.clock->ticks()); }

// The ticks since the last accounting go to the idle count, unless the caller
// is shut out, and, unless the caller's time is frozen, to the minute count. An interval across
// midnight is not counted at all.
void account_ticks(Door& door, int32_t now) {
  WatchState& w = *door.watch;
  if (now > w.last_tick && w.last_tick > 0) {
    uint16_t passed = static_cast<uint16_t>(now - w.last_tick);
    // A caller shut out cannot be idle: their keys are not being read.
    if (!door.link.sysop_only) w.idle_ticks = static_cast<uint16_t>(w.idle_ticks + passed);
    if (!door.call.time_frozen) w.minute_ticks = static_cast<uint16_t>(w.minute_ticks + passed);
  }
  w.last_tick = now;
}

void charge_minutes(Door& door) {
  WatchState& w = *door.watch;
  while (w.minute_ticks >= kMinute) {
    w.minute_ticks = static_cast<uint16_t>(w.minute_ticks - kMinute);
    uint16_t left = static_cast<uint16_t>(door.record.time_limit() - 1);
    door.record.set_time_limit(left);
    door.record.set_elapsed(static_cast<int16_t>(door.record.elapsed() + 1));
    if (w.time_warning_handler) {
      const term::NestedHandler nested(door);
      w.time_warning_handler(door, left);
    }
    redraw_status_line(door);
    // Above 60000 the count has gone below zero.
    if (left == 0 || left > 60000) platform::end_program(0);
  }
}

// Keeps page 1's time field and page 4's clock current between redraws.
void refresh_status(Door& door, int32_t now) {
  WatchState& w = *door.watch;
  switch (door.record.status_line()) {
    case 1: {
      uint16_t limit = door.record.time_limit();
      bool chat = door.record.wants_chat();
      if (limit == w.shown_time_limit && chat == w.shown_wants_chat) return;
      put_status_text(door, 23, 25, term::pad_right(std::to_string(limit) + " mins ", 10, ' '),
                      status_colour(door));
      if (chat) put_status_text(door, 57, 25, "[WANTS CHAT]", highlight_colour(door));
      w.shown_time_limit = limit;
      w.shown_wants_chat = chat;
      return;
    }
    case 4:
      if (now >= w.clock_tick && now <= w.clock_tick + kMinute) return;
      put_status_text(door, 68, 24, "[Time:" + term::time_string(door, false, false) + "]",
                      status_colour(door));
      w.clock_tick = now;
      return;
    default:
      return;
  }
}

// Milliseconds in which at least n more ticks will have passed.
int ms_for_ticks(int32_t n) {
  if (n <= 0) return 0;
  uint64_t ms = (static_cast<uint64_t>(n) * 86400000ull + platform::kTicksPerDay - 1) /
                platform::kTicksPerDay;
  return static_cast<int>(std::min<uint64_t>(ms, kNothingDue - 1));
}

}  // namespace FILE_LOCAL
}  // namespace

void carrier_lost(Door& door) {
  log_line(door, "Carrier lost.");
  platform::end_program(0);
}

// A line is watched only once start-up has opened it: before that (a pause
// while the language file is chosen) there is no carrier to lose.
void check_carrier(Door& door) {
  // Once the program is ending, its last words (a failed write-back) are no
  // lost carrier: the port is closed by then.
  if (door.layer.exit_sequence_run) return;
  bool line_open = !door.call.local_mode && door.link.fossil_port != term::kNoPort;
  if (hangup_signalled(door) || (line_open && !term::carrier_detected(door))) carrier_lost(door);
}

void call_watch_step(Door& door) {
  call_watch_step_at(door, static_cast<uint32_t>(FILE_LOCAL::ticks_now(door)));
}

void call_watch_step_at(Door& door, uint32_t ticks) {
  const auto now = static_cast<int32_t>(ticks);
  FILE_LOCAL::account_ticks(door, now);
  check_carrier(door);
  FILE_LOCAL::charge_minutes(door);
  FILE_LOCAL::refresh_status(door, now);
}

void inactivity_check(Door& door) {
  WatchState& w = *door.watch;
  if (!door.keys.local_keys.empty() || !door.keys.remote_keys.empty()) {
    w.idle_ticks = 0;
    w.idle_mark = 0;
  }
  if (static_cast<uint16_t>(w.idle_ticks - w.idle_mark) <= FILE_LOCAL::kMinute) return;
  w.idle_mark = w.idle_ticks;
  if (!w.inactivity_handler) return;
  bool cut = false;
  {
    const term::NestedHandler nested(door);
    cut = w.inactivity_handler(door, w.idle_ticks / FILE_LOCAL::kMinute);
  }
  if (!cut) return;
  log_line(door, "Keyboard inactivity timeout. User disconnected.");
  term::set_dtr(door, false);
  platform::end_program(0);
}

int next_due_ms(Door& door) {
  const WatchState& w = *door.watch;
  if (!door.call.door_started || w.last_tick == 0) return kNothingDue;
  int32_t now = FILE_LOCAL::ticks_now(door);
  // After midnight the next accounting counts nothing; measure from now.
  int32_t since = now >= w.last_tick ? now - w.last_tick : 0;
  int32_t due = INT32_MAX;
  if (!door.call.time_frozen) due = std::min(due, FILE_LOCAL::kMinute - w.minute_ticks - since);
  if (w.inactivity_handler && !door.link.sysop_only) {
    int32_t idle = static_cast<uint16_t>(w.idle_ticks - w.idle_mark);
    due = std::min(due, FILE_LOCAL::kMinute + 1 - idle - since);
  }
  if (door.record.status_line() == 4)
    due = std::min(due, now < w.clock_tick ? 0 : w.clock_tick + FILE_LOCAL::kMinute + 1 - now);
  if (due == INT32_MAX) return kNothingDue;
  // Never zero: a loop that waits without running the watch must not spin.
  return std::max(FILE_LOCAL::ms_for_ticks(due), 1);
}

void adjust_time(Door& door, int n) {
  while (n != 0) {
    int step = n < 0 ? 1 : -1;
    door.record.set_elapsed(static_cast<int16_t>(door.record.elapsed() + step));
    door.record.set_time_limit(static_cast<uint16_t>(door.record.time_limit() - step));
    n += step;
    call_watch_step(door);
  }
}

void default_time_warning(Door& door, uint16_t minutes_left) {
  if (minutes_left >= 1 && minutes_left <= 3) {
    term::std_writeln(door, prompt_text(door, prompt::kTimeRemaining) + " " +
                                std::to_string(minutes_left) + " " +
                                prompt_text(door, prompt::kMinutes) + "!\a");
  } else if (minutes_left == 0) {
    term::std_writeln(door, prompt_text(door, prompt::kDailyLimitExceeded));
    term::wait_output_drained(door);
  }
}

bool default_inactivity_warning(Door& door, uint16_t idle_minutes) {
  if (idle_minutes == 3) {
    term::std_writeln(door, prompt_text(door, prompt::kInactivityWarning) + "\a");
  } else if (idle_minutes == 4) {
    term::std_writeln(door, prompt_text(door, prompt::kInactivityTimeout) + "\a");
    term::wait_output_drained(door);
    return true;
  }
  return false;
}

void install_default_watch_handlers(Door& door) {
  door.watch->time_warning_handler = default_time_warning;
  door.watch->inactivity_handler = default_inactivity_warning;
}

void enable_idle_counting(Door& door) {
  door.watch->idle_ticks = 0;
  door.watch->idle_mark = 0;
}

void forget_elapsed_ticks(Door& door) {
  if (door.watch->last_tick > 0) door.watch->last_tick = FILE_LOCAL::ticks_now(door);
}

}  // namespace bbs

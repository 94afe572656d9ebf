#pragma once
// The call watch: time charged, carrier, status clock and inactivity, driven
// by the key poll.
#include <cstdint>

#include "term/idle_wait.h"
#include "term/keys.h"

struct Door;

namespace bbs {

using term::kNothingDue;

// One pass of accounting and checks; run by every key poll.
void call_watch_step(Door& door);
// The same at ticks already read.
void call_watch_step_at(Door& door, uint32_t ticks);
// Run by the key poll after it has looked at both keyboards.
void inactivity_check(Door& door);
// Milliseconds until the watch next has something to do, so that waits wake
// up in time; kNothingDue when nothing is due.
int next_due_ms(Door& door);

// Gives the caller n more minutes (n < 0 takes them away), one at a time,
// with a watch step after each.
void adjust_time(Door& door, int n);

// The handlers start-up installs: warnings at 3, 2 and 1 minutes left and the
// farewell at 0; the inactivity warning at 3 idle minutes, the cut at 4.
void default_time_warning(Door& door, uint16_t minutes_left);
bool default_inactivity_warning(Door& door, uint16_t idle_minutes);
void install_default_watch_handlers(Door& door);

// Starts counting idle time afresh.
void enable_idle_counting(Door& door);
// The time since the last accounting counts neither as used nor as idle
// (after a program run, which the caller is not charged for).
void forget_elapsed_ticks(Door& door);

// Ends the call as a lost carrier does: the log line, then the program end.
[[noreturn]] void carrier_lost(Door& door);
using term::hangup_signalled;
// Ends the call as a lost carrier does when a hang-up signal has come or the
// open line has lost its carrier; for waits that run no call watch.
void check_carrier(Door& door);

}  // namespace bbs

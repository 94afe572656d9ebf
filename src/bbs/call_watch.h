#pragma once
// The call watch: time charged, carrier, status clock and inactivity, driven
// by the key poll.
#include <climits>

struct Door;

namespace bbs {

// What next_due_ms returns when the watch has nothing to do at any time.
constexpr int kNothingDue = INT_MAX;

// One pass of accounting and checks; run by every key poll.
void call_watch_step(Door& door);
// Run by the key poll after it has looked at both keyboards.
void inactivity_check(Door& door);
// Milliseconds until the watch next has something to do, so that waits wake
// up in time; kNothingDue when nothing is due.
int next_due_ms(Door& door);

}  // namespace bbs

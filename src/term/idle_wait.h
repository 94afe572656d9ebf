#pragma once
// The one way the door waits: the caller's pending output goes out, the
// sysop's view is brought up to date, then the door sleeps until input
// arrives, max_ms pass or the call watch has something due.
#include <climits>

struct Door;

namespace term {

// A wait with no deadline of its own, and what the call watch's next_due_ms
// says when nothing is due at any time.
constexpr int kNothingDue = INT_MAX;

// An open line that a wait does not watch for input is looked at this often
// all the same: the waits below return then, so that whoever sleeps notices a
// hang-up in time.
constexpr int kUnwatchedLineLookMs = 100;

void idle_wait(Door& door, int max_ms);
// Sleeps up to max_ms whatever the keyboards bring (their input stays for
// later); a signal, or the look at an open line, wakes it early. The call
// watch catches up at the next poll.
void idle_sleep(Door& door, int max_ms);

// The same wait for an exchange that reads one side only and runs no call
// watch: only that side's input (a signal, the look at an open line) wakes
// it, so that keys the other side types meanwhile wait in their device
// instead of waking it again and again.
void idle_wait_for(Door& door, int max_ms, bool caller, bool sysop);

}  // namespace term

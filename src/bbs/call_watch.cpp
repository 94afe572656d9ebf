#include "bbs/call_watch.h"

#include "door.h"

namespace bbs {

// Nothing is watched until the call watch is built.
void call_watch_step(Door&) {}
void inactivity_check(Door&) {}
int next_due_ms(Door&) { return kNothingDue; }

}  // namespace bbs

#include "term/idle_wait.h"

#include <algorithm>

#include "bbs/call_watch.h"
#include "door.h"

namespace term {

void idle_wait(Door& door, int max_ms) {
  if (door.dev.link && door.link.fossil_port != 255) door.dev.link->flush();
  if (door.dev.view) door.dev.view->render(door.screen);
  int ms = std::clamp(std::min(max_ms, bbs::next_due_ms(door)), 0, bbs::kNothingDue);
  if (door.dev.waiter) door.dev.waiter->wait(ms);
}

}  // namespace term

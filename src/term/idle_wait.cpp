#include "term/idle_wait.h"

#include <algorithm>

#include "door.h"

namespace term {
namespace {
namespace FILE_LOCAL {

// Caller input left in the driver on purpose must not wake every wait at once.
bool link_heard(const Door& door) {
  return door.call.door_started && !door.call.local_mode && !door.link.sysop_only &&
         door.link.fossil_port != 255;
}

// While the caller is shut out the line is not watched for input; it is
// looked at this often all the same, so that a hang-up still ends the call.
constexpr int kShutOutLookMs = 1000;

bool line_shut_out(const Door& door) {
  return door.call.door_started && !door.call.local_mode && door.link.sysop_only &&
         door.link.fossil_port != 255;
}

bool line_open(const Door& door) {
  return door.call.door_started && !door.call.local_mode && door.link.fossil_port != 255;
}

// Start-up's held directory listings go when the door first sleeps: what
// others change from then on must show.
void time_passes(Door& door) { door.fs.release_listings(); }

}  // namespace FILE_LOCAL
}  // namespace

void idle_wait(Door& door, int max_ms) {
  if (door.dev.link && door.link.fossil_port != 255) door.dev.link->flush();
  if (door.dev.view) door.dev.view->render(door.screen);
  int ms = std::clamp(
      std::min(max_ms, door.hooks.next_due_ms ? door.hooks.next_due_ms(door) : kNothingDue), 0,
      kNothingDue);
  if (FILE_LOCAL::line_shut_out(door)) ms = std::min(ms, FILE_LOCAL::kShutOutLookMs);
  if (!door.dev.waiter) return;
  door.dev.waiter->watch(FILE_LOCAL::link_heard(door) ? door.dev.link.get() : nullptr,
                         door.dev.keyboard.get());
  FILE_LOCAL::time_passes(door);
  door.dev.waiter->wait(ms);
}

void idle_wait_for(Door& door, int max_ms, bool caller, bool sysop) {
  if (door.dev.link && door.link.fossil_port != 255) door.dev.link->flush();
  if (door.dev.view) door.dev.view->render(door.screen);
  if (!door.dev.waiter) return;
  const bool heard = caller && FILE_LOCAL::link_heard(door);
  door.dev.waiter->watch(heard ? door.dev.link.get() : nullptr,
                         sysop ? door.dev.keyboard.get() : nullptr);
  int ms = std::clamp(max_ms, 0, kNothingDue);
  if (!heard && FILE_LOCAL::line_open(door)) ms = std::min(ms, kUnwatchedLineLookMs);
  FILE_LOCAL::time_passes(door);
  door.dev.waiter->wait(ms);
}

void idle_sleep(Door& door, int max_ms) {
  if (door.dev.link && door.link.fossil_port != 255) door.dev.link->flush();
  if (door.dev.view) door.dev.view->render(door.screen);
  if (!door.dev.waiter) return;
  door.dev.waiter->watch(nullptr, nullptr);
  int ms = std::max(max_ms, 0);
  if (FILE_LOCAL::line_open(door)) ms = std::min(ms, kUnwatchedLineLookMs);
  FILE_LOCAL::time_passes(door);
  door.dev.waiter->wait(ms);
}

}  // namespace term

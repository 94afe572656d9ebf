#pragma once
#include <memory>

namespace platform {

class SerialLink;
class LocalKeyboard;

// Stands in for the busy poll: sleeps until something may have arrived on a
// watched source (the caller's link, the sysop's keyboard, a signal) or until
// timeout_ms has passed, whichever is first. Spurious early returns are fine;
// callers always look again.
class Waiter {
 public:
  virtual ~Waiter() = default;
  virtual void watch(SerialLink* link, LocalKeyboard* keyboard) = 0;
  virtual void wait(int timeout_ms) = 0;
  // While a child program runs: wake also when end_fd turns readable (the
  // child has ended) or hangup_fd reports a hang-up; hangup_fd is never read
  // from, its data belongs to the child. -1 for none.
  virtual void watch_child(int end_fd, int hangup_fd) {
    (void)end_fd;
    (void)hangup_fd;
  }
};

std::unique_ptr<Waiter> make_poll_waiter();

}  // namespace platform

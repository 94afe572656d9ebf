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
};

std::unique_ptr<Waiter> make_poll_waiter();

}  // namespace platform

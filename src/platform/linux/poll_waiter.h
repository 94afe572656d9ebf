#pragma once
// The Waiter on poll(): sleeps on the caller's line, every descriptor of the
// sysop's keyboards (a console socket's listener and connections among them)
// and the signal pipe. make_poll_waiter() (platform/waiter.h) makes one.
#include <poll.h>

#include <vector>

#include "platform/local_keyboard.h"
#include "platform/waiter.h"

namespace platform {

class PollWaiter : public Waiter {
 public:
  void watch(SerialLink* link, LocalKeyboard* keyboard) override {
    link_ = link;
    keyboard_ = keyboard;
    link_carrier_ = true;
  }
  // Writes the link's pending output first, then blocks until input, a
  // hang-up, a signal or the time-out; timeout_ms < 0 waits without limit.
  // Returns at once when the link already holds input or has just hung up.
  void wait(int timeout_ms) override;
  void watch_child(int end_fd, int hangup_fd) override {
    child_end_fd_ = end_fd;
    hangup_fd_ = hangup_fd;
  }

 private:
  bool only_room_came(int out_slot) const;

  SerialLink* link_ = nullptr;
  LocalKeyboard* keyboard_ = nullptr;
  bool link_carrier_ = true;  // as last seen
  int child_end_fd_ = -1;
  int hangup_fd_ = -1;
  std::vector<pollfd> fds_;  // kept between waits: no allocation while idle
  std::vector<WaitFd> waits_;
};

}  // namespace platform

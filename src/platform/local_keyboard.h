#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

// BIOS shift-state bits (0040:0017).
constexpr uint8_t kShiftRight = 0x01, kShiftLeft = 0x02, kShiftCtrl = 0x04, kShiftAlt = 0x08;

// A descriptor a wait sleeps on, and whether it wakes for input, for room to
// write, or both.
struct WaitFd {
  int fd = -1;
  bool in = true;
  bool out = false;
};

// The sysop's keyboard, giving PC key codes: an ordinary key is one byte, an
// extended key is 0 followed by its scan code.
class LocalKeyboard {
 public:
  virtual ~LocalKeyboard() = default;
  virtual bool key_pressed() = 0;
  // The next key byte; 0 when none is waiting (callers ask key_pressed first,
  // except for the second byte of an extended key).
  virtual uint8_t read_key() = 0;
  virtual uint8_t shift_state() = 0;
  virtual int poll_fd() const = 0;
  // Adds the descriptors a wait watches for this keyboard; returns how many
  // milliseconds may pass before it needs a look of its own, -1 for no limit.
  virtual int wait_fds(std::vector<WaitFd>& out) {
    if (int fd = poll_fd(); fd >= 0) out.push_back({fd, true, false});
    return -1;
  }
  // Hands the terminal back for a child program, and takes it again.
  virtual void suspend() {}
  virtual void resume() {}
  // A keyboard without a terminal to hand over (poll_fd -1) may relay a
  // child's own terminal to its sysops' terminals instead: whether it has
  // any now, and the size to make that terminal (rows, columns).
  virtual bool can_relay() const { return false; }
  virtual std::pair<int, int> relay_size() const { return {24, 80}; }
  // From relay_terminal(master_fd) on, the child's output goes to them as it
  // is and their bytes to the child, each time relay_pump is called, until
  // relay_terminal(-1) gives them the door's picture back. False when
  // nothing is relayed.
  virtual bool relay_terminal(int master_fd) {
    (void)master_fd;
    return false;
  }
  virtual void relay_pump() {}
};

}  // namespace platform

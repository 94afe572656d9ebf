#pragma once
#include <cstdint>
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
};

}  // namespace platform

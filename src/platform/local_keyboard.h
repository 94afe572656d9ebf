#pragma once
#include <cstdint>

namespace platform {

// BIOS shift-state bits (0040:0017).
constexpr uint8_t kShiftRight = 0x01, kShiftLeft = 0x02, kShiftCtrl = 0x04, kShiftAlt = 0x08;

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
  // Hands the terminal back for a child program, and takes it again.
  virtual void suspend() {}
  virtual void resume() {}
};

}  // namespace platform

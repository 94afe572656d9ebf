#pragma once
// Both parties' keys in a chat, in the order written: each step arrives 10 ms
// of virtual time after the one before, so that which party typed which key
// is never left to chance.
//
//   ChatScript(t).sysop("hi\r").caller("hello\r").sysop("\x1b");
#include <string>

#include "support/test_door.h"

namespace support {

class ChatScript {
 public:
  explicit ChatScript(TestDoor& t) : t_(t), at_(t.clock->monotonic_ms()) {}
  // PC key codes at the sysop's keyboard; an extended key is "\0" + scan.
  ChatScript& sysop(std::string keys) {
    t_.keyboard->type(std::move(keys), at_ += kStepMs);
    return *this;
  }
  // Bytes as the caller's terminal sends them.
  ChatScript& caller(std::string bytes) {
    t_.link->arrive(std::move(bytes), at_ += kStepMs);
    return *this;
  }
  // Lets virtual time pass before the next step.
  ChatScript& pause(uint64_t ms) {
    at_ += ms;
    return *this;
  }

 private:
  static constexpr uint64_t kStepMs = 10;
  TestDoor& t_;
  uint64_t at_;
};

// An extended PC key, as the sysop's keyboard gives it.
inline std::string pc(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

}  // namespace support

#pragma once
// The door's one stream of PC key codes, merged from the sysop's keyboard and
// the caller's terminal. The poll is also the door's heartbeat: it runs the
// call watch and the sysop's hot keys.
#include <cstdint>
#include <string_view>

struct Door;

namespace term {

// Keys stay in the devices' own buffers while ours hold this many bytes.
constexpr size_t kKeyBufferLimit = 250;
// How long a lone ESC from the caller waits for a following byte.
constexpr int kEscWaitMs = 100;
// How long ESC [ waits for its final byte before it counts as two plain keys.
constexpr int kCsiWaitMs = 1000;

// True when a key is buffered or a device holds input the poll has not taken
// yet: waiting then would sleep past it.
bool input_pending(Door& door);
// One key poll; true when a key is buffered.
bool poll_input(Door& door);
// The next key byte, waiting for it.
uint8_t read_key(Door& door);
// Drops every key that is waiting.
void flush_input(Door& door);
// Reads keys until one in keys comes; an extended key counts as 0.
uint8_t wait_key_in(Door& door, std::string_view keys);
// Puts a key just read back in front of the buffer it came from.
void unread_key(Door& door, uint8_t key);
// While one lives, a handler runs nested inside a wait: its time (of the
// outermost one only) is added to door.keys.nested_ms when it ends, however
// it ends.
class NestedHandler {
 public:
  explicit NestedHandler(Door& door);
  ~NestedHandler();
  NestedHandler(const NestedHandler&) = delete;
  NestedHandler& operator=(const NestedHandler&) = delete;

 private:
  Door& door_;
  uint64_t began_;
};

// Sleeps up to ms or until a key is waiting (it is left waiting); true when
// one is. The pause of the animations and countdowns that a key cuts short.
bool wait_for_key(Door& door, int ms);
// A hang-up signal (SIGHUP, SIGTERM, SIGINT) has come.
bool hangup_signalled(Door& door);

}  // namespace term

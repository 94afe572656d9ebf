#pragma once
#include <cstdint>
#include <string>

// Keys taken from both keyboards and not yet read by the program. Both hold
// PC key codes; the caller's are already translated.
struct KeyState {
  std::string local_keys;
  std::string remote_keys;
  bool last_key_local = false;       // the last key read came from the sysop
  bool remote_pair_pending = false;  // the 0 of a caller's two-byte key was just read
  uint64_t caller_key_ms = 0;  // the clock's milliseconds at the caller's last byte; 0: none yet
  // Milliseconds spent in handlers run nested inside a wait (the sysop's hot
  // keys, the call watch's warnings), summed over the run, and how deep such
  // handlers run now: a countdown takes their time off its own.
  uint64_t nested_ms = 0;
  int nested_depth = 0;
};

#include "term/keys.h"

#include <algorithm>

#include "bbs/call_watch.h"
#include "bbs/status_line.h"
#include "door.h"
#include "term/fossil.h"
#include "term/idle_wait.h"

namespace term {
namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kF1 = 59, kF7 = 65, kF8 = 66, kF9 = 67, kF10 = 68;

uint64_t now_ms(Door& door) { return door.dev.clock->monotonic_ms(); }

bool console_has_key(Door& door) { return door.dev.keyboard && door.dev.keyboard->key_pressed(); }

void append(std::string& keys, uint8_t a) { keys.push_back(static_cast<char>(a)); }
void append(std::string& keys, uint8_t a, uint8_t b) {
  append(keys, a);
  append(keys, b);
}

// Runs the sysop's handler for an extended key, with abort keys set aside so
// that the handler's own output is not cut short.
void run_hot_key(Door& door, HotKeyHandler handler) {
  door.hot.hot_keys_enabled = false;
  std::string aside = std::move(door.device.abort_keys);
  door.device.abort_keys.clear();
  handler(door);
  door.device.abort_keys = std::move(aside);
  door.hot.hot_keys_enabled = true;
}

// One key from the sysop's keyboard: hot keys and F-keys are acted on here
// and never reach the program.
void poll_local(Door& door) {
  if (!console_has_key(door) || door.keys.local_keys.size() >= kKeyBufferLimit) return;
  auto& kb = *door.dev.keyboard;
  uint8_t k = kb.read_key();
  if (k != 0) {
    append(door.keys.local_keys, k);
    return;
  }
  uint8_t c = kb.read_key();
  bool status_key = (c >= kF1 && c <= kF7) || c == kF10;
  if (!status_key) {
    HotKeyHandler handler = c < door.hot.hot_key_table.size() ? door.hot.hot_key_table[c] : nullptr;
    if (handler && door.hot.hot_keys_enabled)
      run_hot_key(door, handler);
    else if (c != kF8 && c != kF9)
      append(door.keys.local_keys, 0, c);
  }
  if (c >= kF1 && c <= kF10 && !door.call.sysop_busy) bbs::show_status_page(door, c - 48);
}

// Waits up to ms for the caller's next byte; the call watch runs meanwhile
// when watch is set. False when none came.
bool await_remote_byte(Door& door, int ms, bool watch) {
  const uint64_t deadline = now_ms(door) + static_cast<uint64_t>(ms);
  for (;;) {
    if (remote_key_waiting(door)) return true;
    if (watch) bbs::call_watch_step(door);
    uint64_t now = now_ms(door);
    if (now >= deadline) return remote_key_waiting(door);
    idle_wait(door, static_cast<int>(deadline - now));
  }
}

// A 0 from the caller starts a two-byte key: its second byte is taken if it
// comes at once, else the 0 is dropped.
void translate_pair(Door& door, std::string& keys) {
  for (int i = 0; i < 255; ++i) {
    if (remote_key_waiting(door)) {
      append(keys, 0, remote_receive(door));
      return;
    }
  }
}

// The rest of an ESC sequence from the caller. A 0 inside it starts a key of
// its own, so that no 0 ever stands in the buffer without its second byte.
void translate_escape(Door& door, std::string& keys) {
  if (!await_remote_byte(door, kEscWaitMs, false)) {
    append(keys, kEsc);
    return;
  }
  uint8_t x = remote_receive(door);
  if (x == 0) {
    append(keys, kEsc);
    return translate_pair(door, keys);
  }
  if (x != '[') {
    append(keys, kEsc, x);
    return;
  }
  if (!await_remote_byte(door, kCsiWaitMs, true)) {
    append(keys, kEsc, '[');
    return;
  }
  uint8_t f = remote_receive(door);
  if (f == 0) {
    append(keys, kEsc, '[');
    return translate_pair(door, keys);
  }
  uint8_t scan = 0;
  switch (f) {
    case 'A':
      scan = 72;
      break;
    case 'B':
      scan = 80;
      break;
    case 'C':
      scan = 77;
      break;
    case 'D':
      scan = 75;
      break;
    case 'H':
      scan = 71;
      break;
    case 'K':
      scan = 79;
      break;
  }
  if (scan != 0) {
    append(keys, 0, scan);
  } else {
    append(keys, kEsc, '[');
    append(keys, f);
  }
}

// The PC key for a caller's control key, 0 when the byte is an ordinary key.
uint8_t control_key_scan(uint8_t b) {
  switch (b) {
    case 1:
      return 115;  // Ctrl-A: Ctrl-Left
    case 3:
      return 81;  // Ctrl-C: PgDn
    case 6:
      return 116;  // Ctrl-F: Ctrl-Right
    case 7:
      return 83;  // Ctrl-G: Del
    case 18:
      return 73;  // Ctrl-R: PgUp
    case 22:
      return 82;  // Ctrl-V: Ins
    case 127:
      return 83;  // DEL: Del
    default:
      return 0;
  }
}

// One key from the caller, translated. Nothing the caller sends is ever
// dispatched: it all lands in remote_keys as the caller's own keys.
void poll_remote(Door& door) {
  if (door.call.local_mode || !remote_key_waiting(door) ||
      door.keys.remote_keys.size() >= kKeyBufferLimit)
    return;
  std::string& keys = door.keys.remote_keys;
  uint8_t b = remote_receive(door);
  if (b == 0) {
    translate_pair(door, keys);
  } else if (b == kEsc) {
    translate_escape(door, keys);
  } else if (uint8_t scan = control_key_scan(b)) {
    append(keys, 0, scan);
  } else {
    append(keys, b);
  }
}

// While the caller is shut out, keys the caller typed before wait their turn.
bool key_buffered(const Door& door) {
  return !door.keys.local_keys.empty() || (!door.link.sysop_only && !door.keys.remote_keys.empty());
}

uint8_t take_first(std::string& keys) {
  uint8_t k = static_cast<uint8_t>(keys.front());
  keys.erase(0, 1);
  return k;
}

}  // namespace

bool input_pending(Door& door) {
  return key_buffered(door) || console_has_key(door) ||
         (!door.call.local_mode && remote_key_waiting(door));
}

bool poll_input(Door& door) {
  if (!door.call.door_started) return console_has_key(door);
  bbs::call_watch_step(door);
  poll_local(door);
  poll_remote(door);
  bbs::inactivity_check(door);
  return key_buffered(door);
}

uint8_t read_key(Door& door) {
  if (!door.call.door_started) {
    // With no keyboard at all there is nobody to wait for: Enter.
    if (!door.dev.keyboard) return 13;
    while (!door.dev.keyboard->key_pressed()) idle_wait(door, bbs::kNothingDue);
    return door.dev.keyboard->read_key();
  }
  while (!poll_input(door))
    if (!input_pending(door)) idle_wait(door, bbs::kNothingDue);
  KeyState& ks = door.keys;
  if (!door.link.sysop_only &&
      ((ks.remote_pair_pending && !ks.remote_keys.empty()) || ks.local_keys.empty())) {
    ks.remote_pair_pending = false;
    uint8_t k = take_first(ks.remote_keys);
    if (k == 0 && !ks.remote_keys.empty()) ks.remote_pair_pending = true;
    ks.last_key_local = false;
    return k;
  }
  ks.last_key_local = true;
  return take_first(ks.local_keys);
}

void flush_input(Door& door) {
  while (poll_input(door)) read_key(door);
}

uint8_t wait_key_in(Door& door, std::string_view keys) {
  for (;;) {
    uint8_t k = read_key(door);
    if (k == 0) read_key(door);
    if (keys.find(static_cast<char>(k)) != std::string_view::npos) return k;
  }
}

bool wait_for_key(Door& door, int ms) {
  const uint64_t deadline = now_ms(door) + static_cast<uint64_t>(std::max(ms, 0));
  for (;;) {
    if (poll_input(door)) return true;
    uint64_t now = now_ms(door);
    if (now >= deadline) return false;
    idle_wait(door, static_cast<int>(deadline - now));
  }
}

void unread_key(Door& door, uint8_t key) {
  std::string& keys = door.keys.last_key_local ? door.keys.local_keys : door.keys.remote_keys;
  keys.insert(keys.begin(), static_cast<char>(key));
}

}  // namespace term

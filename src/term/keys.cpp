#include "term/keys.h"

#include <algorithm>
#include <utility>

#include "door.h"
#include "platform/ansi_parser.h"
#include "platform/control_chars.h"
#include "platform/end_exceptions.h"
#include "platform/key_sequences.h"
#include "platform/pc_keys.h"
#include "term/fossil.h"
#include "term/idle_wait.h"

namespace term {
namespace {
namespace FILE_LOCAL {

using platform::AnsiAction;
using platform::AnsiParser;
using platform::AnsiSequence;

using pc_key::kF1;
using pc_key::kF10;
constexpr uint8_t kF7 = pc_key::function_key(7), kF8 = pc_key::function_key(8),
                  kF9 = pc_key::function_key(9);

uint64_t now_ms(Door& door) { return door.dev.clock->monotonic_ms(); }

bool console_has_key(Door& door) { return door.dev.keyboard && door.dev.keyboard->key_pressed(); }

void watch_step(Door& door) {
  if (door.hooks.watch_step) door.hooks.watch_step(door, door.dev.clock->ticks());
}

// The key poll's one look at the clock: its ticks go to the call watch, its
// milliseconds to the line, which samples carrier and keys by them.
void watch_step_once(Door& door) {
  if (!door.dev.clock) return watch_step(door);
  const platform::ClockReading now = door.dev.clock->read();
  if (door.dev.link) door.dev.link->note_time(now.ms);
  if (door.hooks.watch_step) door.hooks.watch_step(door, now.ticks);
}

void append(std::string& keys, uint8_t a) { keys.push_back(static_cast<char>(a)); }
void append(std::string& keys, uint8_t a, uint8_t b) {
  append(keys, a);
  append(keys, b);
}

// Runs the sysop's hot key for an extended key when the call has one on it,
// with abort keys set aside so that the handler's own output is not cut short.
bool run_hot_key(Door& door, uint8_t code) {
  if (!door.hooks.hot_key_bound || !door.hooks.hot_key_bound(door, code)) return false;
  const NestedHandler nested(door);
  AbortKeys aside = std::exchange(door.device.abort, {});
  door.hooks.run_hot_key(door, code);
  door.device.abort = std::move(aside);
  return true;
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
    if (!run_hot_key(door, c) && c != kF8 && c != kF9) append(door.keys.local_keys, 0, c);
  }
  if (c >= kF1 && c <= kF10 && !door.call.sysop_busy && door.hooks.redraw_status_page)
    door.hooks.redraw_status_page(door, c - kF1 + 1);
}

// Waits up to ms for the caller's next byte; the call watch runs meanwhile
// when watch is set. False when none came.
bool await_remote_byte(Door& door, int ms, bool watch) {
  const uint64_t deadline = now_ms(door) + static_cast<uint64_t>(ms);
  for (;;) {
    if (remote_key_waiting(door)) return true;
    if (watch) watch_step(door);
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

// The PC key for a caller's control key, 0 when the byte is an ordinary key.
uint8_t control_key_scan(uint8_t b) {
  const platform::ControlKey* key = platform::find_control_key(b, platform::kCallerSide);
  return key ? key->key : 0;
}

// A byte from the caller that does not open an ESC sequence.
void translate_plain(Door& door, std::string& keys, uint8_t b) {
  if (b == 0)
    translate_pair(door, keys);
  else if (uint8_t scan = control_key_scan(b))
    append(keys, 0, scan);
  else
    append(keys, b);
}

// The PC key a complete CSI or SS3 sequence from the caller's terminal stands
// for: the cursor keys as ANSI, VT220 and xterm send them, in their plain
// forms only. 0 for any other sequence, which is then no key at all: its tail
// must not become hot keys.
uint8_t sequence_key(const AnsiSequence& s, bool ss3) {
  if (s.private_leader != 0 || s.intermediate_count != 0 || s.overflow) return 0;
  const bool numbered = s.final == '~';
  if (s.parameter_count != (numbered ? 1 : 0)) return 0;
  const platform::VtKey* key =
      platform::find_vt_key(ss3 ? platform::KeyIntroducer::ss3 : platform::KeyIntroducer::csi,
                            s.final, numbered ? s.parameter(0) : 0, platform::kCallerSide);
  return key ? key->key : 0;
}

// More than this after ESC [ is no key a terminal sends; the rest then comes
// in as plain keys rather than holding the poll.
constexpr int kMaxKeySequence = 32;

// The rest of an ESC sequence from the caller. ESC [ (CSI) and ESC O (SS3)
// are read whole with the shared grammar (an SS3 body has a CSI's form);
// ESC and any other byte are two keys. A 0 inside starts a key of its own,
// so that no 0 ever stands in the buffer without its second byte.
void translate_escape(Door& door, std::string& keys) {
  int taken = 0;
  for (;;) {  // each round: an ESC has just been read
    if (!await_remote_byte(door, kEscWaitMs, false)) {
      append(keys, ctl::kEsc);
      return;
    }
    const uint8_t x = remote_receive(door);
    if (x == 0) {
      append(keys, ctl::kEsc);
      return translate_pair(door, keys);
    }
    if (x != '[' && x != 'O') {
      append(keys, ctl::kEsc, x);
      return;
    }
    AnsiParser parser;
    ansi_parse_byte(parser, ctl::kEsc);
    ansi_parse_byte(parser, '[');
    bool restart = false;
    for (int body = 0; !restart; ++body) {
      // ESC O alone is Esc and O typed quickly, as with any other letter.
      const int wait = body == 0 && x == 'O' ? kEscWaitMs : kCsiWaitMs;
      if (!await_remote_byte(door, wait, true)) {
        if (body == 0) append(keys, ctl::kEsc, x);
        return;  // a sequence left unfinished is no key
      }
      const uint8_t b = remote_receive(door);
      if (body == 0 && b == 0) {
        append(keys, ctl::kEsc, x);
        return translate_pair(door, keys);
      }
      if (++taken > kMaxKeySequence) return translate_plain(door, keys, b);
      switch (ansi_parse_byte(parser, b)) {
        case AnsiAction::csi_dispatch:
          if (uint8_t scan = sequence_key(parser.sequence, x == 'O')) append(keys, 0, scan);
          return;
        case AnsiAction::execute:  // a control key cuts the sequence off and counts
          return translate_plain(door, keys, b);
        case AnsiAction::print:  // a character 128-255 does the same
          return append(keys, b);
        case AnsiAction::esc_dispatch:
          return;
        case AnsiAction::none:
          restart = b == ctl::kEsc;
          break;
      }
    }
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
  if (door.dev.clock) door.keys.caller_key_ms = door.dev.clock->monotonic_ms();
  if (b == ctl::kEsc)
    translate_escape(door, keys);
  else
    translate_plain(door, keys, b);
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

}  // namespace FILE_LOCAL
}  // namespace

NestedHandler::NestedHandler(Door& door) : door_(door), began_(FILE_LOCAL::now_ms(door)) {
  ++door.keys.nested_depth;
}

NestedHandler::~NestedHandler() {
  if (--door_.keys.nested_depth == 0) door_.keys.nested_ms += FILE_LOCAL::now_ms(door_) - began_;
}

bool input_pending(Door& door) {
  return FILE_LOCAL::key_buffered(door) || FILE_LOCAL::console_has_key(door) ||
         (!door.call.local_mode && remote_key_waiting(door));
}

namespace {
namespace FILE_LOCAL {
// Before start-up (the help screen) there is no call to lose, but a hang-up
// or stop signal still ends the run: nobody is left to press a key.
void end_if_signalled_before_start(Door& door) {
  if (hangup_signalled(door)) platform::end_program(0);
}
}  // namespace FILE_LOCAL
}  // namespace

bool poll_input(Door& door) {
  if (!door.call.door_started) {
    FILE_LOCAL::end_if_signalled_before_start(door);
    return FILE_LOCAL::console_has_key(door);
  }
  FILE_LOCAL::watch_step_once(door);
  FILE_LOCAL::poll_local(door);
  FILE_LOCAL::poll_remote(door);
  if (door.hooks.inactivity_check) door.hooks.inactivity_check(door);
  return FILE_LOCAL::key_buffered(door);
}

uint8_t read_key(Door& door) {
  if (!door.call.door_started) {
    // With no keyboard at all there is nobody to wait for: Enter.
    if (!door.dev.keyboard) return ctl::kEnter;
    while (!door.dev.keyboard->key_pressed()) {
      FILE_LOCAL::end_if_signalled_before_start(door);
      idle_wait(door, kNothingDue);
    }
    return door.dev.keyboard->read_key();
  }
  while (!poll_input(door))
    if (!input_pending(door)) idle_wait(door, kNothingDue);
  KeyState& ks = door.keys;
  if (!door.link.sysop_only &&
      ((ks.remote_pair_pending && !ks.remote_keys.empty()) || ks.local_keys.empty())) {
    ks.remote_pair_pending = false;
    uint8_t k = FILE_LOCAL::take_first(ks.remote_keys);
    if (k == 0 && !ks.remote_keys.empty()) ks.remote_pair_pending = true;
    ks.last_key_local = false;
    return k;
  }
  ks.last_key_local = true;
  return FILE_LOCAL::take_first(ks.local_keys);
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
  const uint64_t deadline = FILE_LOCAL::now_ms(door) + static_cast<uint64_t>(std::max(ms, 0));
  for (;;) {
    if (poll_input(door)) return true;
    uint64_t now = FILE_LOCAL::now_ms(door);
    if (now >= deadline) return false;
    idle_wait(door, static_cast<int>(deadline - now));
  }
}

bool hangup_signalled(Door& door) {
  return door.dev.hangup_requested && door.dev.hangup_requested();
}

void unread_key(Door& door, uint8_t key) {
  std::string& keys = door.keys.last_key_local ? door.keys.local_keys : door.keys.remote_keys;
  keys.insert(keys.begin(), static_cast<char>(key));
}

}  // namespace term

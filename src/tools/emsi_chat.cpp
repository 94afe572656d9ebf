#include "tools/emsi_chat.h"

#include <string>
#include <string_view>

#include "bbs/call_watch.h"
#include "door.h"
#include "platform/control_chars.h"
#include "term/fossil.h"
#include "term/idle_wait.h"
#include "term/keys.h"
#include "term/std_output.h"
#include "term/terminal.h"
#include "term/text_codes.h"
#include "term/utils.h"

namespace tools {
namespace {
namespace FILE_LOCAL {

// A reply is at most this long: the sequence and its carriage return.
constexpr size_t kReplyLimit = 15;
// Milliseconds of one BIOS tick, rounded up so that a wait never ends early.
constexpr uint64_t ticks_ms(uint32_t ticks) {
  return (uint64_t{ticks} * 10000000 + 182064) / 182065;
}

std::string with_cr(const char* sequence) { return std::string(sequence) + "\r"; }

// What has come so far that may still be a reply: from its first "*" on.
void take_reply_byte(std::string& received, uint8_t byte) {
  if (received.size() < kReplyLimit) received.push_back(static_cast<char>(term::upcase_char(byte)));
  const size_t star = received.find('*');
  received.erase(0, star == std::string::npos ? received.size() : star);
}

// The two parties' windows on the local screen: sysop rows 2-11, caller 13-23.
struct EmsiChatSide {
  std::string text;  // the current line; its length is the cursor column - 1
  int row = 0;       // cursor row in the window, from 0
};

struct WindowBounds {
  int left, top, right, bottom;
};

void select_side(Door& door, bool local, const EmsiChatSide& side) {
  if (local)
    door.screen.set_window(1, 2, 80, 11);
  else
    door.screen.set_window(1, 13, 80, 23);
  door.screen.goto_xy(static_cast<int>(side.text.size()) + 1, side.row + 1);
}

// The sysop's keys go to the caller and show locally; the caller's terminal
// shows its own, so those show locally only.
void echo(Door& door, bool local, std::string_view text) {
  if (local)
    term::std_write(door, text);
  else
    term::local_write(door, text);
}

// The side's line is full: the word being typed moves to the next local line.
void wrap_locally(Door& door, EmsiChatSide& side) {
  std::string kept;
  const size_t space = side.text.rfind(' ');
  if (space != std::string::npos) {
    kept = side.text.substr(space + 1);
    std::string erase;
    for (size_t i = 0; i < kept.size(); ++i) erase += "\b \b";
    term::local_write(door, erase);
  }
  term::local_write(door, "\r\n" + kept);
  side.text = kept;
  side.row = door.screen.where_y() - 1;
}

void take_key(Door& door, uint8_t k, bool local, EmsiChatSide& side) {
  if (k == ctl::kNul) {
    term::read_key(door);
  } else if (k == ctl::kBell) {
    if (local) term::remote_send(door, ctl::kBell);
  } else if (k == ctl::kBackspace) {
    if (side.text.empty()) return;
    echo(door, local, "\b");
    term::local_write(door, " \b");
    side.text.pop_back();
  } else if (k == ctl::kEnter) {
    echo(door, local, "\r\n");
    side.text.clear();
    side.row = door.screen.where_y() - 1;
  } else if (k >= 32 && k != ctl::kBacktick && k != ctl::kDelete) {
    if (side.text.size() >= 79) wrap_locally(door, side);
    const char ch = static_cast<char>(k);
    echo(door, local, local ? term::literal_text(std::string_view(&ch, 1)) : std::string(1, ch));
    if (side.text.size() < 80) side.text.push_back(ch);
  }
}

}  // namespace FILE_LOCAL
}  // namespace

bool emsi_chat_handshake(Door& door, bool open) {
  const std::string request = FILE_LOCAL::with_cr(open ? kEmsiOpenChat : kEmsiCloseChat);
  const std::string ack = FILE_LOCAL::with_cr(kEmsiAck), nak = FILE_LOCAL::with_cr(kEmsiNak);
  // Closes any text code left open, as a clear screen does.
  term::std_write(door, ":\b \b");
  std::string received;
  int failed = 0;
  bool send_now = true;
  uint32_t start = 0;
  for (;;) {
    if (send_now) {
      term::std_write(door, request);
      start = door.dev.clock->ticks();
      send_now = false;
    }
    if (term::remote_key_waiting(door)) {
      FILE_LOCAL::take_reply_byte(received, term::remote_receive(door));
      if (received == ack) return true;
    }
    const uint32_t now = door.dev.clock->ticks();
    // A tick count below the start is the midnight reset.
    if (now - start > kEmsiReplyTicks || now < start || received == nak) {
      received.clear();
      if (++failed >= kEmsiAttempts) return false;
      send_now = true;
      continue;
    }
    if (term::remote_key_waiting(door)) continue;
    // A hang-up or a closed line ends the call at once: a lost line wakes
    // every wait, and the BBS does not wait long after a hang-up.
    bbs::check_carrier(door);
    const uint32_t left = start + kEmsiReplyTicks + 1 - now;
    term::idle_wait_for(door, static_cast<int>(FILE_LOCAL::ticks_ms(left)), true, false);
  }
}

ChatResult emsi_chat(Door& door) {
  if (!emsi_chat_handshake(door, true)) return ChatResult::emsi_refused;
  FILE_LOCAL::EmsiChatSide sides[2];  // [0] the caller, [1] the sysop
  platform::TextScreen& screen = door.screen;
  const FILE_LOCAL::WindowBounds saved{screen.window_left(), screen.window_top(),
                                       screen.window_right(), screen.window_bottom()};
  term::clear_screen(door);
  const uint8_t colour = screen.attribute;
  screen.attribute = 112;
  term::local_write(door, term::without_control_chars(door.config.sysop_name()));
  screen.clear_to_eol();
  term::goto_xy(door, 1, 12);
  term::local_write(door, term::without_control_chars(door.record.user_name()));
  screen.clear_to_eol();
  screen.attribute = 3;
  FILE_LOCAL::select_side(door, true, sides[1]);

  uint8_t k = 0;
  bool local = false;
  do {
    k = term::read_key(door);
    local = door.keys.last_key_local;
    FILE_LOCAL::EmsiChatSide& side = sides[local ? 1 : 0];
    FILE_LOCAL::select_side(door, local, side);
    FILE_LOCAL::take_key(door, k, local, side);
  } while (!((k == ctl::kCtrlS || k == ctl::kEsc) && local));

  screen.set_window(saved.left, saved.top, saved.right, saved.bottom);
  screen.clear();
  screen.attribute = colour;
  emsi_chat_handshake(door, false);
  term::clear_screen(door);
  return k == ctl::kCtrlS ? ChatResult::switch_mode : ChatResult::ended;
}

}  // namespace tools

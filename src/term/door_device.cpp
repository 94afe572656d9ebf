#include "term/door_device.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "door.h"
#include "platform/control_chars.h"
#include "platform/scope_exit.h"
#include "term/fossil.h"
#include "term/idle_wait.h"
#include "term/keys.h"
#include "term/local_echo.h"
#include "term/std_output.h"
#include "term/terminal.h"
#include "term/text_codes.h"

namespace term {
namespace {
namespace FILE_LOCAL {

constexpr size_t kAbortKeysLimit = 255;

bool abort_set(const Door& door) { return !door.device.abort.keys.empty(); }
bool aborted(const Door& door) { return door.device.abort.aborted; }
bool is_abort_key(const Door& door, uint8_t k) {
  return door.device.abort.keys.find(static_cast<char>(k)) != std::string::npos;
}

// Looks at a key the caller typed during an abortable display. An abort key
// stops the display and goes back for whoever asks which key it was; any
// other key is lost.
void check_abort_key(Door& door) {
  if (!poll_input(door)) return;
  uint8_t k = read_key(door);
  if (k == 0) {
    read_key(door);
    return;
  }
  if (!is_abort_key(door, k)) return;
  door.device.abort.aborted = true;
  unread_key(door, k);
}

// What the block shows on its first line once its codes are carried out.
std::string visible_first_line(Door& door, std::string_view block) {
  const std::string text = without_text_codes(block);
  std::string measured;
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if ((c == ctl::kCtrlF || c == ctl::kCtrlK) && i + 1 < text.size()) {
      // Measured only: the pair is carried out when the block is written.
      measured += text_code_value(door, c, static_cast<uint8_t>(text[++i]));
    } else {
      measured.push_back(static_cast<char>(c));
    }
  }
  return measured.substr(0, measured.find_first_of("\r\n"));
}

bool starts_with_centring(std::string_view block) {
  return block.size() >= 3 && block[0] == '`' && (block[1] == 'C' || block[1] == 'c') &&
         block[2] == ':';
}

void centre_block(Door& door, std::string_view block) {
  size_t length = visible_first_line(door, block).size();
  int column = length > 80 ? 1 : 41 - static_cast<int>(length / 2);
  goto_xy(door, static_cast<uint8_t>(column), static_cast<uint8_t>(door.screen.where_y()));
}

// What each byte may be to the stages ahead of the caller: the plain path
// looks a byte up once instead of asking each stage.
enum ByteClass : uint8_t { kAvatarByte = 1, kBacktickByte = 2, kControlCodeByte = 4 };

constexpr std::array<uint8_t, 256> make_byte_classes() {
  std::array<uint8_t, 256> classes{};
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    uint8_t c = 0;
    if (avatar_command_byte(byte)) c |= kAvatarByte;
    if (text_code_byte(byte, true, false)) c |= kBacktickByte;
    if (text_code_byte(byte, false, true)) c |= kControlCodeByte;
    classes[static_cast<size_t>(b)] = c;
  }
  return classes;
}
constexpr std::array<uint8_t, 256> kByteClasses = make_byte_classes();

// The classes that end a plain run while the stages are as they are.
uint8_t stop_mask(const Door& door) {
  return static_cast<uint8_t>(kAvatarByte | (door.codes.text_codes_enabled ? kBacktickByte : 0) |
                              (door.codes.control_codes_enabled ? kControlCodeByte : 0));
}

// Every byte a stage acts on is a backtick or below ESC, as the echo, which
// finds where a run ends, takes them to be.
static_assert([] {
  for (int b = 0; b < 256; ++b)
    if (kByteClasses[static_cast<size_t>(b)] != 0 && b >= ctl::kEsc && b != ctl::kBacktick)
      return false;
  return true;
}());

// One byte through the pipeline: AVATAR filter, text codes, the caller, the
// local echo.
void pipe_byte(Door& door, uint8_t byte, bool send) {
  std::string text;
  for (char c : avatar_filter(door, byte)) text += expand_text_code(door, static_cast<uint8_t>(c));
  if (send && !text.empty() && xterm_caller(door)) {
    echo_send_xterm(door, text, true);
    return;
  }
  if (send && !text.empty()) remote_send_unchecked(door, text);
  for (char c : text) local_echo(door, static_cast<uint8_t>(c));
}

// The bytes of a block that go to the caller as they stand, gathered so that
// text and the commands between it leave in one send. Anything else that
// sends sends them first, so the order stays.
class BlockSend {
 public:
  BlockSend(Door& door, std::string_view block) : door_(door), block_(block) {}
  void add(size_t at, size_t length) {
    if (at != to_) {
      flush();
      from_ = at;
    }
    to_ = at + length;
  }
  void flush() {
    if (to_ > from_) remote_send_unchecked(door_, block_.substr(from_, to_ - from_));
    from_ = to_;
  }

 private:
  Door& door_;
  std::string_view block_;
  size_t from_ = 0, to_ = 0;
};

// One hand-over. The block is our own copy, so a hot key or a repeat command
// that writes while it is handled goes through the device afresh.
void write_block(Door& door, std::string_view block) {
  if (starts_with_centring(block)) centre_block(door, block);
  bool send = remote_send_allowed(door);
  // Here, with the line just looked at, a push costs no further look.
  push_output_if_due(door);
  BlockSend out(door, block);
  const size_t n = block.size();
  for (size_t i = 0; i < n;) {
    if (aborted(door)) break;
    if (abort_set(door)) {
      out.flush();
      check_abort_key(door);  // runs the key poll, which may shut the caller out
      send = remote_send_allowed(door);
      pipe_byte(door, static_cast<uint8_t>(block[i++]), send);
      continue;
    }
    // An AVATAR command whole in the block is carried out at once.
    if (avatar_command_byte(static_cast<uint8_t>(block[i]))) {
      if (const AvatarCommandAt at = avatar_command_at(door, block.substr(i)); at.length > 0) {
        // One an AVATAR caller gets as it stands joins the bytes around it.
        const bool as_is = send && at.as_is;
        if (as_is)
          out.add(i, at.length);
        else
          out.flush();
        avatar_run_whole(door, block.substr(i, at.length), send && !as_is);
        i += at.length;
        continue;
      }
    }
    // A run of bytes that neither the AVATAR filter nor the text codes act on
    // goes to the caller in one piece; the echo sees every byte and finds
    // where the run ends.
    if (avatar_filter_idle(door) && text_codes_idle(door)) {
      const uint8_t mask = stop_mask(door);
      const RunStops stops{kByteClasses.data(), mask, (kByteClasses[ctl::kBacktick] & mask) != 0};
      size_t taken = 0;
      if (send && xterm_caller(door)) {
        out.flush();
        taken = echo_send_xterm_to_stop(door, block.substr(i), true, stops);
      } else {
        taken = local_echo_run_to_stop(door, block.substr(i), stops);
        if (send) out.add(i, taken);
      }
      if (taken > 0) {
        i += taken;
        continue;
      }
    }
    out.flush();
    pipe_byte(door, static_cast<uint8_t>(block[i++]), send);
  }
  out.flush();
}

}  // namespace FILE_LOCAL
}  // namespace

void install_door_device(Door& door) { door.device.installed = true; }

void remove_door_device(Door& door) { door.device.installed = false; }

// Our own copy of the text: a hot key run by the poll after a block may
// change whatever the caller's view points into.
void door_write(Door& door, std::string_view text) {
  // A write from inside a command (a repeat pattern's text) decides its own sends.
  const int8_t outer = door.echo.block_send;
  door.echo.block_send = -1;
  platform::ScopeExit restore([&door, outer] { door.echo.block_send = outer; });
  // A screen's chunks are short: their copy needs no allocation.
  std::array<char, 4 * kHandOverSize> small;
  std::string large;
  std::string_view own;
  if (text.size() <= small.size()) {
    std::copy(text.begin(), text.end(), small.begin());
    own = std::string_view(small.data(), text.size());
  } else {
    large.assign(text);
    own = large;
  }
  for (size_t at = 0; at < own.size(); at += kHandOverSize) {
    FILE_LOCAL::write_block(door, own.substr(at, kHandOverSize));
    poll_input(door);
  }
}

std::string read_line(Door& door) {
  std::string line;
  for (;;) {
    uint8_t k = read_key(door);
    if (k == 0) {
      read_key(door);
    } else if (k == ctl::kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        std_write(door, "\b \b");
      }
    } else if (k == ctl::kEnter) {
      std_write(door, "\r\n");
      break;
    } else if (k >= 32 && line.size() < kLineLimit) {
      // A backtick is doubled so that the text codes show one.
      std_write(door, std::string(k == '`' ? 2 : 1, static_cast<char>(k)));
      line.push_back(static_cast<char>(k));
    }
  }
  poll_input(door);
  return line;
}

void start_abortable(Door& door, std::string_view keys) {
  door.device.abort = AbortKeys{std::string(keys.substr(0, FILE_LOCAL::kAbortKeysLimit))};
  if (!door.call.local_mode) wait_output_drained(door);
}

bool abort_requested(Door& door) {
  if (!FILE_LOCAL::abort_set(door)) return poll_input(door);
  if (FILE_LOCAL::aborted(door)) return true;
  if (!poll_input(door)) return false;
  uint8_t k = read_key(door);
  if (k == 0) {
    read_key(door);
    return false;
  }
  if (!FILE_LOCAL::is_abort_key(door, k)) return false;
  unread_key(door, k);
  return true;
}

uint8_t wait_abort_key(Door& door) {
  while (!abort_requested(door))
    if (!input_pending(door)) idle_wait(door, kNothingDue);
  uint8_t k = read_key(door);
  if (!door.call.local_mode) purge_output(door);
  door.device.abort = {};
  return k;
}

ScreenSave save_screen(Door& door, uint8_t left, uint8_t top, uint8_t width, uint8_t height) {
  using platform::TextScreen;
  ScreenSave save;
  save.left = std::clamp<uint8_t>(left, 1, TextScreen::kColumns);
  save.top = std::clamp<uint8_t>(top, 1, TextScreen::kRows);
  save.width = std::min<uint8_t>(width, TextScreen::kColumns - save.left + 1);
  save.height = std::min<uint8_t>(height, TextScreen::kRows - save.top + 1);
  save.cursor_column = static_cast<uint8_t>(door.screen.cursor_column());
  save.cursor_row = static_cast<uint8_t>(door.screen.cursor_row());
  save.attribute = door.term.sent_attribute;
  save.status_page = door.record.status_line();
  save.cells.reserve(size_t{save.width} * save.height);
  for (int r = save.top; r < save.top + save.height; ++r)
    for (int c = save.left; c < save.left + save.width; ++c)
      save.cells.push_back(door.screen.at(c, r));
  return save;
}

void restore_screen(Door& door, const ScreenSave& save) {
  door.screen.set_cursor_absolute(save.cursor_column, save.cursor_row);
  door.screen.attribute = save.attribute;
  door.term.sent_attribute = save.attribute;
  using platform::TextScreen;
  size_t i = 0;
  for (int r = save.top; r < save.top + save.height; ++r)
    for (int c = save.left; c < save.left + save.width && i < save.cells.size(); ++c, ++i)
      if (r >= 1 && r <= TextScreen::kRows && c >= 1 && c <= TextScreen::kColumns)
        door.screen.put(c, r, save.cells[i]);
  if (save.width + save.height != 105) return;
  // The whole screen: its status page comes back with it.
  if (door.hooks.restore_status_page) door.hooks.restore_status_page(door, save.status_page);
}

}  // namespace term

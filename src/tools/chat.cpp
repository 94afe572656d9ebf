#include "tools/chat.h"

#include <array>
#include <string>

#include "bbs/hot_key_state.h"
#include "bbs/program_run.h"
#include "bbs/settings.h"
#include "bbs/status_line.h"
#include "door.h"
#include "platform/control_chars.h"
#include "platform/pc_keys.h"
#include "term/door_device.h"
#include "term/local_echo.h"
#include "term/std_output.h"
#include "term/terminal.h"
#include "term/text_codes.h"
#include "term/utils.h"
#include "tools/chat_state.h"
#include "tools/emsi_chat.h"
#include "tools/line_chat.h"
#include "tools/split_chat.h"

namespace tools {
namespace {
namespace FILE_LOCAL {

// The chat's hold on the call: the caller's time stands still and a second
// Alt-C is ignored until the chat is over, however it ends.
class ChatScope {
 public:
  explicit ChatScope(Door& door) : door_(door), was_frozen_(door.call.time_frozen) {
    door.call.time_frozen = true;
    door.chat->in_chat = true;
  }
  ~ChatScope() {
    door_.chat->in_chat = false;
    door_.call.time_frozen = was_frozen_;
  }
  ChatScope(const ChatScope&) = delete;
  ChatScope& operator=(const ChatScope&) = delete;

 private:
  Door& door_;
  bool was_frozen_;
};

bool graphics(const Door& door) { return door.call.ansi_mode || door.call.avatar_mode; }

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

void run_modes(Door& door, ChatKind kind, bool full_screen) {
  for (;;) {
    ChatResult result;
    if (!full_screen || kind == ChatKind::line)
      result = line_chat(door, kind);
    else if (kind == ChatKind::split)
      result = split_chat(door);
    else
      result = emsi_chat(door);
    if (result == ChatResult::ended) return;
    if (result == ChatResult::switch_mode)
      full_screen = !full_screen;
    else
      kind = graphics(door) ? ChatKind::split : ChatKind::line;
  }
}

// Cells that are read as commands on their way through the output pipeline
// (text codes, AVATAR commands, the caller terminal's controls) cannot be sent
// as themselves; a blank stands in for them on both screens.
uint8_t sendable(uint8_t c) {
  if (c == ctl::kBacktick) return c;
  if (term::text_code_byte(c, false, true) || term::avatar_command_byte(c)) return ' ';
  switch (c) {
    case ctl::kNul:
    case ctl::kBackspace:
    case ctl::kTab:
    case ctl::kLineFeed:
    case ctl::kEnter:
    case ctl::kEsc:
      return ' ';
    default:
      return c;
  }
}

// A backtick on the screen goes out doubled, so that the text codes show one.
std::string cell_text(uint8_t c, int count) {
  std::string one = c == ctl::kBacktick ? "``" : std::string(1, static_cast<char>(c));
  std::string out;
  for (int i = 0; i < count; ++i) out += one;
  return out;
}

}  // namespace FILE_LOCAL
}  // namespace

void install_chat_hot_key(Door& door) { door.hot->hot_key_table[pc_key::kAltC] = sysop_chat; }

bool emsi_chat_capable(const Door& door) {
  return door.record.emsi_login() &&
         FILE_LOCAL::contains(term::upcase_string(door.record.emsi_capabilities()), "CHT");
}

ChatKind chat_kind(const Door& door) {
  if (emsi_chat_capable(door)) return ChatKind::emsi;
  return FILE_LOCAL::graphics(door) ? ChatKind::split : ChatKind::line;
}

bool full_screen_wanted(const Door& door, ChatKind kind, std::string_view voka_chat,
                        bool shift_held) {
  if (kind == ChatKind::line || shift_held) return false;
  const std::string wanted = term::upcase_string(voka_chat);
  if (wanted.empty()) return true;
  return (door.call.ansi_mode && FILE_LOCAL::contains(wanted, "ANS")) ||
         (door.call.avatar_mode && FILE_LOCAL::contains(wanted, "AVT")) ||
         (kind == ChatKind::emsi && FILE_LOCAL::contains(wanted, "EMSI"));
}

void sysop_chat(Door& door) {
  const bool shift_held =
      door.dev.keyboard &&
      (door.dev.keyboard->shift_state() & (platform::kShiftLeft | platform::kShiftRight)) != 0;
  if (door.chat->in_chat) return;
  const term::ScreenSave saved = term::save_screen(door, 1, 1, 80, 25);
  door.record.set_wants_chat(false);
  bbs::redraw_status_line(door);
  if (door.dev.speaker) door.dev.speaker->silence();
  // The other hot keys, the status pages and the call watch go on meanwhile.
  door.hot->hot_keys_enabled = true;
  {
    FILE_LOCAL::ChatScope scope(door);
    const ChatKind kind = chat_kind(door);
    const std::string voka_chat =
        door.settings->env ? door.settings->env("VokaChat").value_or("") : std::string();
    const bool full_screen = full_screen_wanted(door, kind, voka_chat, shift_held);
    const std::string external = term::trim_blanks(door.config.external_chat());
    if (!external.empty() && kind != ChatKind::emsi && !shift_held)
      bbs::run_program(door, external);
    else
      FILE_LOCAL::run_modes(door, kind, full_screen);
    term::restore_screen(door, saved);
    repaint_screen(door);
  }
}

void repaint_screen(Door& door) {
  // The last cell of row 23 is left out: writing it could scroll the screen.
  constexpr int kCells = 23 * 80 - 1;
  constexpr int kRunLimit = 253;
  const int column = door.screen.where_x(), row = door.screen.where_y();
  const uint8_t attribute = door.term.sent_attribute;
  std::array<platform::Cell, kCells> cells;
  for (int i = 0; i < kCells; ++i) {
    platform::Cell cell = door.screen.at(i % 80 + 1, i / 80 + 1);
    cell.ch = FILE_LOCAL::sendable(cell.ch);
    cells[i] = cell;
  }

  term::clear_screen(door);
  term::std_write(door, "`a7:");
  uint8_t current = 7;
  std::string out;
  for (int start = 0; start < kCells;) {
    const platform::Cell cell = cells[start];
    int end = start + 1;
    while (end < kCells && end % 80 != 0 && end - start < kRunLimit && cells[end] == cell) ++end;
    const int length = end - start;
    if (cell.attr != current) {
      out += "`a" + term::int_to_str(cell.attr) + ":";
      current = cell.attr;
    }
    if (length == 1) {
      out += FILE_LOCAL::cell_text(cell.ch, 1);
    } else if (cell.ch == ' ' && length > 3 && (cell.attr & 0x70) == 0) {
      // The screen was cleared: the blanks are there already.
      out += "`g" + term::int_to_str(end % 80 + 1) + "," + term::int_to_str(end / 80 + 1) + ":";
    } else if (length > 4 && cell.ch != ctl::kBacktick) {
      out += "`d" + term::int_to_str(cell.ch) + "," + term::int_to_str(length) + ":";
    } else {
      out += FILE_LOCAL::cell_text(cell.ch, length);
    }
    if (end % 80 == 0) out += "`g1,1:`y" + term::int_to_str(end / 80 + 1) + ":";
    if (out.size() > 100) {
      term::std_write(door, out);
      out.clear();
    }
    start = end;
  }
  term::std_write(door, out + "`a" + term::int_to_str(attribute) + ":`g" +
                            term::int_to_str(column) + "," + term::int_to_str(row) + ":");
}

}  // namespace tools

#include "door/jump_menu.h"

#include <algorithm>

#include "bbs/caller_record_io.h"
#include "bbs/hot_key_state.h"
#include "bbs/limits.h"
#include "door.h"
#include "door/hand_off.h"
#include "door/menu_door_state.h"
#include "platform/control_chars.h"
#include "platform/end_exceptions.h"
#include "platform/pc_keys.h"
#include "platform/scope_exit.h"
#include "records/jump_menu_record.h"
#include "records/ra_menu_record.h"
#include "term/keys.h"
#include "term/std_output.h"
#include "term/terminal.h"
#include "term/utils.h"

namespace door {
namespace {
namespace FILE_LOCAL {

using platform::Access;
using platform::Share;

constexpr int kRunTimeFileNotFound = 2;
constexpr int kRunTimeWriteError = 101;

constexpr int kListColumn = 30, kFirstRow = 7, kLastRow = kFirstRow + kListRows - 1;
constexpr int kBoxColumn = 25;
constexpr uint8_t kBoxColour = 9, kListBackground = 1, kTextColour = 7, kBarColour = 12;

// The jump menu's box title: 213, ten 205, "Jump", 205, "Menu", ten 205, 184.
const std::string kJumpTitle =
    "\xD5" + std::string(10, '\xCD') + "Jump\xCDMenu" + std::string(10, '\xCD') + "\xB8";

// Every "X" (either case) the record's text holds must be an "X" in the caller's.
bool has_flags(const std::string& wanted, uint8_t caller_flags) {
  const std::string have = bbs::flags_text(caller_flags);
  for (size_t j = 0; j < wanted.size() && j < have.size(); ++j)
    if (term::upcase_char(static_cast<uint8_t>(wanted[j])) == 'X' && have[j] != 'X') return false;
  return true;
}

void write_at(Door& door, int column, int row, const std::string& text) {
  term::goto_xy(door, static_cast<uint8_t>(column), static_cast<uint8_t>(row));
  term::std_write(door, text);
}

// A list row: blanks over the old text, then the text.
void draw_row(Door& door, int row, const std::string& text, uint8_t colour) {
  term::set_foreground(door, colour);
  term::set_background(door, kListBackground);
  write_at(door, kListColumn, row, std::string(20, ' '));
  write_at(door, kListColumn, row, text);
}

const std::string& text_of(const std::vector<std::string>& texts, int number) {
  static const std::string none;
  return number >= 1 && number <= static_cast<int>(texts.size()) ? texts[number - 1] : none;
}

bool is_up(uint8_t k1, uint8_t k2) {
  return (k1 == 0 && (k2 == pc_key::kUp || k2 == pc_key::kPgUp)) || (k1 == '[' && k2 == 'A');
}
bool is_down(uint8_t k1, uint8_t k2) {
  return (k1 == 0 && (k2 == pc_key::kDown || k2 == pc_key::kPgDn)) || (k1 == '[' && k2 == 'B');
}

// Copies the current menu's header and the record that sends RA to `menu`.
// The current menu is opened before the temporary one is created, so a
// missing one leaves the fallback temporary menu in place.
void write_jump_menu(Door& door, const std::string& menu) {
  auto source = door.fs.open(menu_directory(door) + door.menu->current_menu_name + ".MNU",
                             Access::read, Share::deny_write);
  if (!source) platform::run_time_error(kRunTimeFileNotFound);
  RaMenuRecord header;
  if (source.file.read(header.bytes.data(), RaMenuRecord::kSize) !=
      static_cast<long>(RaMenuRecord::kSize))
    platform::run_time_error(platform::kRunTimeReadError);
  source.file.close();
  RaMenuRecord jump = header;
  jump.make_automatic(1, menu);
  // Put in place whole: RA finds the fallback or the jump, never part of one.
  std::string bytes(reinterpret_cast<const char*>(header.bytes.data()), RaMenuRecord::kSize);
  bytes.append(reinterpret_cast<const char*>(jump.bytes.data()), RaMenuRecord::kSize);
  std::string error;
  const std::string path = temp_menu_path(door);
  if (!door.fs.replace(path, bytes, error)) {
    term::console_write(door, "tavisel: Unable to write " + path + ": " + error + "\r\n");
    platform::run_time_error(kRunTimeWriteError);
  }
}

}  // namespace FILE_LOCAL
}  // namespace

bool may_jump(const JumpMenuRecord& record, uint16_t security, const uint8_t (&flags)[4]) {
  if (static_cast<int32_t>(security) < term::text_to_int(record.security())) return false;
  for (int set = 0; set < 4; ++set)
    if (!FILE_LOCAL::has_flags(record.flags(set), flags[set])) return false;
  return true;
}

std::vector<JumpEntry> jump_list(Door& door, bool for_caller) {
  auto file = door.fs.open(door.menu->home_directory + "menus.dat", FILE_LOCAL::Access::read,
                           FILE_LOCAL::Share::deny_write);
  if (!file) platform::run_time_error(FILE_LOCAL::kRunTimeFileNotFound);
  const uint8_t flags[4] = {door.record.flags(0), door.record.flags(1), door.record.flags(2),
                            door.record.flags(3)};
  std::vector<JumpEntry> list;
  JumpMenuRecord record;
  for (;;) {
    long n = file.file.read(record.bytes.data(), JumpMenuRecord::kSize);
    if (n < 0) platform::run_time_error(platform::kRunTimeReadError);
    // A short tail is no record.
    if (n != static_cast<long>(JumpMenuRecord::kSize)) break;
    if (list.size() >= kListMax) continue;
    if (!for_caller || may_jump(record, door.record.security(), flags))
      list.push_back({record.menu_name(), record.description()});
  }
  std::stable_sort(list.begin(), list.end(), [](const JumpEntry& a, const JumpEntry& b) {
    return std::lexicographical_compare(
        a.description.begin(), a.description.end(), b.description.begin(), b.description.end(),
        [](char x, char y) { return static_cast<uint8_t>(x) < static_cast<uint8_t>(y); });
  });
  return list;
}

void draw_list_box(Door& door, const std::string& top_line) {
  term::set_foreground(door, FILE_LOCAL::kBoxColour);
  term::set_background(door, FILE_LOCAL::kListBackground);
  FILE_LOCAL::write_at(door, FILE_LOCAL::kBoxColumn, FILE_LOCAL::kFirstRow - 1, top_line);
  const std::string side = "\xB3" + std::string(29, ' ') + "\xB3";
  for (int row = FILE_LOCAL::kFirstRow; row <= FILE_LOCAL::kLastRow; ++row)
    FILE_LOCAL::write_at(door, FILE_LOCAL::kBoxColumn, row, side);
  FILE_LOCAL::write_at(door, FILE_LOCAL::kBoxColumn, FILE_LOCAL::kLastRow + 1,
                       "\xD4" + std::string(29, '\xCD') + "\xBE");
}

int choose_from_list(Door& door, const std::vector<std::string>& texts) {
  const int n = static_cast<int>(std::min(texts.size(), kListMax));
  // In a local call the caller sits at the sysop's keyboard: Up and Down
  // move the highlight, as the screen says, instead of changing the time
  // (set aside before the first write, which runs the key poll too).
  auto& table = door.hot->hot_key_table;
  const auto up = table[pc_key::kUp], down = table[pc_key::kDown];
  platform::ScopeExit put_back([&table, up, down, local = door.call.local_mode] {
    if (!local) return;
    table[pc_key::kUp] = up;
    table[pc_key::kDown] = down;
  });
  if (door.call.local_mode) table[pc_key::kUp] = table[pc_key::kDown] = nullptr;
  for (int i = 1; i <= kListRows; ++i)
    FILE_LOCAL::draw_row(door, FILE_LOCAL::kFirstRow + i - 1, FILE_LOCAL::text_of(texts, i),
                         i == 1 && n > 0 ? FILE_LOCAL::kBarColour : FILE_LOCAL::kTextColour);
  int s = 1, r = FILE_LOCAL::kFirstRow;
  // Home and End: the first and the last text, the window redrawn around it.
  auto go_to = [&](int target) {
    const int top = target == 1 ? 1 : std::max(1, target - (kListRows - 1));
    for (int i = 0; i < kListRows; ++i)
      FILE_LOCAL::draw_row(door, FILE_LOCAL::kFirstRow + i, FILE_LOCAL::text_of(texts, top + i),
                           top + i == target ? FILE_LOCAL::kBarColour : FILE_LOCAL::kTextColour);
    s = target;
    r = FILE_LOCAL::kFirstRow + (target - top);
  };
  uint8_t k1 = 0, k2 = 0;
  for (;;) {
    k1 = term::read_key(door);
    if (term::poll_input(door)) k2 = term::read_key(door);
    if (k1 == ctl::kEnter || k1 == ctl::kEsc) break;
    if (k1 == 0 && (k2 == pc_key::kHome || k2 == pc_key::kEnd) && n > 0) {
      go_to(k2 == pc_key::kHome ? 1 : n);
    } else if (FILE_LOCAL::is_up(k1, k2) && s > 1) {
      if (r > FILE_LOCAL::kFirstRow) {
        FILE_LOCAL::draw_row(door, r, FILE_LOCAL::text_of(texts, s), FILE_LOCAL::kTextColour);
        --r;
      } else {
        for (int i = 0; i < kListRows; ++i)
          FILE_LOCAL::draw_row(door, FILE_LOCAL::kFirstRow + i,
                               FILE_LOCAL::text_of(texts, s - 1 + i), FILE_LOCAL::kTextColour);
      }
      --s;
      FILE_LOCAL::draw_row(door, r, FILE_LOCAL::text_of(texts, s), FILE_LOCAL::kBarColour);
    } else if (FILE_LOCAL::is_down(k1, k2) && s < n) {
      if (r < FILE_LOCAL::kLastRow) {
        FILE_LOCAL::draw_row(door, r, FILE_LOCAL::text_of(texts, s), FILE_LOCAL::kTextColour);
        ++r;
      } else {
        for (int i = 0; i < kListRows - 1; ++i)
          FILE_LOCAL::draw_row(door, FILE_LOCAL::kFirstRow + i,
                               FILE_LOCAL::text_of(texts, s - (kListRows - 2) + i),
                               FILE_LOCAL::kTextColour);
      }
      ++s;
      FILE_LOCAL::draw_row(door, r, FILE_LOCAL::text_of(texts, s), FILE_LOCAL::kBarColour);
    }
  }
  term::set_foreground(door, FILE_LOCAL::kTextColour);
  term::set_background(door, FILE_LOCAL::kListBackground);
  // Nothing to choose in an empty list: Enter leaves as Esc does.
  return k1 == ctl::kEnter && n > 0 ? s : 0;
}

void open_jump_menu(Door& door, bool for_caller) {
  std::optional<platform::TextScreen> saved;
  if (!for_caller) {
    door.link.sysop_only = true;
    saved = door.screen;
  }
  std::vector<JumpEntry> list = jump_list(door, for_caller);
  draw_list_box(door, FILE_LOCAL::kJumpTitle);
  std::vector<std::string> descriptions;
  descriptions.reserve(list.size());
  for (const JumpEntry& e : list) descriptions.push_back(e.description);
  int chosen = choose_from_list(door, descriptions);
  term::set_background(door, 0);
  if (chosen != 0) {
    FILE_LOCAL::write_jump_menu(door, list[static_cast<size_t>(chosen - 1)].menu_name);
    platform::end_program(0);
  }
  if (saved) {
    door.link.sysop_only = false;
    const int bells = door.screen.bells;
    door.screen = *saved;
    door.screen.bells = bells;
  }
}

void sysop_jump_menu(Door& door) {
  bbs::write_caller_record(door);
  open_jump_menu(door, false);
}

}  // namespace door

// The readers of RA's files and the door's own: each input is the files of
// one case, read the way the door reads them, then used.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>

#include "bbs/call_watch.h"
#include "bbs/caller_record_io.h"
#include "bbs/language.h"
#include "bbs/language_state.h"
#include "bbs/limits.h"
#include "bbs/node_messages.h"
#include "bbs/settings.h"
#include "bbs/start_up.h"
#include "bbs/status_line.h"
#include "bbs/status_state.h"
#include "bbs/who_is_online.h"
#include "door.h"
#include "door/hand_off.h"
#include "door/menu_config.h"
#include "door/menu_door_state.h"
#include "door/menu_loop.h"
#include "harness.h"
#include "platform/end_exceptions.h"
#include "records/bytes.h"
#include "records/limits_record.h"
#include "records/ra_menu_record.h"
#include "records/useron_record.h"
#include "targets.h"
#include "term/door_device.h"
#include "term/keys.h"
#include "term/local_echo.h"
#include "term/show_file.h"
#include "term/text_codes.h"

namespace fuzz {
namespace {
namespace FILE_LOCAL {

using support::Terminal;

// Whole records of size n in a file image.
size_t records_in(std::string_view file, size_t n) { return file.size() / n; }
std::string_view record_at(std::string_view file, size_t n, size_t i) {
  return file.substr(i * n, n);
}

// A length-prefixed string of a record image.
std::string field(std::string_view record, size_t off, size_t max) {
  const size_t length = std::min<size_t>(static_cast<uint8_t>(record[off]), max);
  return std::string(record.substr(off + 1, length));
}

bool has_control_chars(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<uint8_t>(c);
    return b < 32 || b == 127;
  });
}

// The pipeline holds nothing open: whatever was written has been carried out.
void check_pipeline_idle(const Door& door, const char* what) {
  check(term::text_codes_idle(door), what);
  check(term::avatar_filter_idle(door), what);
  check(door.echo.ansi.parser.state == platform::AnsiState::ground, what);
}

}  // namespace FILE_LOCAL
}  // namespace

// EXITINFO.BBS; what follows its 2363 bytes is also FGROUPS.RA, MGROUPS.RA,
// MsgInfo.Bbs and Users.Bbs, which the caller-data codes read.
void fuzz_caller_record(const uint8_t* data, size_t size) {
  const std::string_view in = as_text(data, size);
  const FileTree tree = file_tree("caller_record");
  write_file(tree.host("START/EXITINFO.BBS"), in);
  const std::string_view rest = in.substr(std::min(in.size(), CallerRecord::kSize));
  for (const char* name : {"RA/FGROUPS.RA", "RA/MGROUPS.RA", "RA/MsgInfo.Bbs", "RA/Users.Bbs"})
    write_file(tree.host(name), rest);

  auto t = started_file_door(tree, FILE_LOCAL::Terminal::ansi);
  Door& door = **t;
  door.layer.bbs_state = BbsState::remote_access;
  door.call.exitinfo_path = "C:\\START\\EXITINFO.BBS";
  const CallerRecord before = door.record;
  const bool ran = runs_to_end([&] {
    bbs::read_caller_record(door);
    check(door.call.exitinfo_loaded, "the record is loaded");
    check(door.record.time_limit() >= 1, "a loaded record leaves at least a minute");
    for (size_t i = 0; i < CallerRecord::kSize; ++i) {
      if (i == 1293 || i == 1294) continue;  // the time limit, raised from 0
      const uint8_t want = i < in.size() ? static_cast<uint8_t>(in[i]) : before.bytes[i];
      check(door.record.bytes[i] == want, "the record is the file's bytes");
    }
    // Caller data put into text never carries a control code.
    std::string codes;
    for (int letter = 32; letter < 128; ++letter) {
      for (uint8_t code : {ctl::kCtrlF, ctl::kCtrlK}) {
        const bool group = code == ctl::kCtrlF && (letter == '#' || letter == ')');
        check(!FILE_LOCAL::has_control_chars(
                  term::text_code_value(door, code, static_cast<uint8_t>(letter))),
              group ? "group names give no control characters"
                    : "caller data codes give no control characters");
        if (letter != 'X' && letter != 'x') {  // Ctrl-K X hangs up
          codes.push_back(static_cast<char>(code));
          codes.push_back(static_cast<char>(letter));
        }
      }
    }
    term::door_write(door, codes);
    FILE_LOCAL::check_pipeline_idle(door, "caller data codes leave nothing open");
    for (int page = 1; page <= bbs::kHiddenPage; ++page) bbs::redraw_status_page(door, page);
    check_screen(door);
  });
  check_screen(door);
  (void)ran;
}

// CONFIG.RA | MODEM.RA | EXITINFO.BBS | DORINFO1.DEF | USERON.BBS, through the
// whole start-up. CONFIG.RA's directories are pointed into the scratch tree.
void fuzz_start_up(const uint8_t* data, size_t size) {
  const auto in = parts(as_text(data, size), 5);
  const FileTree tree = file_tree("start_up");
  RaConfig config;
  std::copy_n(in[0].begin(), std::min(in[0].size(), RaConfig::kSize), config.bytes.begin());
  const size_t config_size = std::max(in[0].size(), size_t{1411 + RaConfig::kPathMax});
  for (size_t off : {751, 812, 995, 1056, 3027}) rec::put_str(config.bytes, off, 60, "C:\\RA");
  config.set_log_file("C:\\RA\\RA.LOG");
  std::string config_file(reinterpret_cast<const char*>(config.bytes.data()),
                          std::min(config_size, RaConfig::kSize));
  if (in[0].size() > RaConfig::kSize) config_file += in[0].substr(RaConfig::kSize);
  write_file(tree.host("START/Config.RA"), config_file);
  write_file(tree.host("START/Modem.RA"), in[1]);
  for (const char* dir : {"START/", "RA/"}) {
    write_file(tree.host(std::string(dir) + "EXITINFO.BBS"), in[2]);
    write_file(tree.host(std::string(dir) + "DORINFO1.DEF"), in[3]);
  }
  write_file(tree.host("RA/UserOn.BBS"), in[4]);

  auto t = file_door(tree);
  Door& door = **t;
  door.settings->home = (tree.root / "START").string();
  bbs::door_layer_init(door);
  attach(door, tree);
  const bool ran = runs_to_end([&] { bbs::door_start_up(door); });
  check_screen(door);
  if (!ran) return;
  check(door.call.door_started && door.call.exitinfo_loaded, "start-up done");
  check(door.device.installed, "the door text device is installed");
  const size_t entries = FILE_LOCAL::records_in(in[4], UseronRecord::kSize);
  check(door.call.useron_index < static_cast<int32_t>(entries), "the USERON.BBS entry exists");
}

// DORINFO1.DEF | USERON.BBS | the caller's name (empty: the first entry's).
void fuzz_drop_files(const uint8_t* data, size_t size) {
  const auto in = parts(as_text(data, size), 3);
  const FileTree tree = file_tree("drop_files");
  write_file(tree.host("RA/DORINFO1.DEF"), in[0]);
  write_file(tree.host("RA/UserOn.BBS"), in[1]);

  auto t = started_file_door(tree, FILE_LOCAL::Terminal::ansi);
  Door& door = **t;
  const size_t entries = FILE_LOCAL::records_in(in[1], UseronRecord::kSize);
  std::string name(in[2]);
  if (name.empty() && entries > 0)
    name = FILE_LOCAL::field(FILE_LOCAL::record_at(in[1], UseronRecord::kSize, 0), 0, 35);
  door.record.set_user_name(name);
  const std::string caller = door.record.user_name();

  bbs::read_drop_file(door);
  int32_t last = -1;
  for (size_t i = 0; i < entries; ++i)
    if (FILE_LOCAL::field(FILE_LOCAL::record_at(in[1], UseronRecord::kSize, i), 0, 35) == caller)
      last = static_cast<int32_t>(i);
  // Lines without the caller's, or bytes without a whole line: no node is
  // guessed, the run is refused.
  if (!runs_to_end([&] { bbs::read_useron_entry(door); })) {
    check(last < 0 && (entries > 0 || !in[1].empty()), "only a file that names no node refuses");
    check(door.call.node_number == kNodeUnknown, "a refused run names no node");
    return;
  }
  check(door.call.useron_index == last, "the caller's entry is the last with the name");
  if (last >= 0) {
    const std::string_view entry =
        FILE_LOCAL::record_at(in[1], UseronRecord::kSize, static_cast<size_t>(last));
    check(std::memcmp(entry.data(), door.call.useron_record.bytes.data(), entry.size()) == 0,
          "the entry is kept as read");
    check(door.call.node_number == static_cast<uint8_t>(entry[72]), "the node is the entry's line");
  }

  // Other callers' names, cities and status texts show as they stand.
  runs_to_end([&] {
    bbs::who_is_online(door, 255);
    FILE_LOCAL::check_pipeline_idle(door, "the who list leaves nothing open");
  });
  check_screen(door);
}

// TAVISEL.DAT | keys the sysop types at the menu. Every record's menu is
// loaded and drawn; then the keys move the bar (a choice ends the run).
void fuzz_menu_config(const uint8_t* data, size_t size) {
  const auto in = parts(as_text(data, size), 2);
  const FileTree tree = file_tree("menu_config");
  write_file(tree.host("START/TAVISEL.DAT"), in[0]);
  write_file(tree.host("TEXT/MENU.ANS"), "\x1b[2J\x1b[1;1H");

  auto t = started_file_door(tree, FILE_LOCAL::Terminal::ansi);
  Door& door = **t;
  bbs::install_default_watch_handlers(door);
  const size_t count = FILE_LOCAL::records_in(in[0], MenuConfigRecord::kSize);
  std::vector<std::string> names;
  for (size_t i = 0; i < std::min<size_t>(count, 4); ++i)
    names.push_back(
        FILE_LOCAL::field(FILE_LOCAL::record_at(in[0], MenuConfigRecord::kSize, i), 0, 8));
  names.push_back("MAIN");

  for (const std::string& name : names) {
    const door::MenuLoadResult loaded = door::load_menu_configuration(door, name);
    const MenuModel& m = door.menu->model;
    if (name != "MAIN") check(loaded.loaded(), "a record's own name finds it");
    if (!loaded) {
      check(m.items.empty(), "no menu, no items");
      continue;
    }
    check(m.item_count() <= MenuConfigRecord::kSlots, "at most 30 items");
    std::vector<int> placed(m.items.size() + 1, 0);
    for (int c = 1; c <= m.grid.column_count(); ++c) {
      for (int r = 1; r <= m.grid.column_length(c); ++r) {
        const int n = m.grid.item_at(c, r);
        check(n >= 1 && n <= m.item_count(), "grid places name items");
        ++placed[static_cast<size_t>(n)];
        const MenuItem& item = m.item(n);
        check(!item.hidden, "hidden items are not in the grid");
        check(item.column == m.item(m.grid.item_at(c, 1)).column,
              "a column shares its screen column");
        if (r > 1)
          check(m.item(m.grid.item_at(c, r - 1)).row <= item.row, "a column is in row order");
      }
      if (c > 1)
        check(m.item(m.grid.item_at(c - 1, 1)).column < m.item(m.grid.item_at(c, 1)).column,
              "columns left to right");
    }
    for (int n = 1; n <= m.item_count(); ++n) {
      check(placed[static_cast<size_t>(n)] == (m.item(n).hidden ? 0 : 1), "every shown item once");
      check(m.item(n).label.size() <= 60, "labels kept to 60");
    }
  }

  // The last record loaded, drawn and driven by the keys.
  if (door.menu->model.items.empty()) return;
  door.menu->model.screen_file = "C:\\TEXT\\MENU.ANS";
  door.menu->current_menu_name = door.menu->model.menu_name;
  t->keyboard->type(std::string(in[1].substr(0, 64)));
  runs_to_end([&] {
    door::MenuLoopState state;
    door::redraw_menu(door, state);
    const ColumnGrid& grid = door.menu->model.grid;
    while (term::input_pending(door)) {
      state.key_char = term::read_key(door);
      door::menu_key(door, state);
      check_screen(door);
      if (grid.empty()) continue;
      check(state.current_column >= 1 && state.current_column <= grid.column_count(),
            "the bar stays in a column");
      check(grid.item_at(state.current_column, state.current_row) != 0, "the bar is on an item");
    }
  });
  check_screen(door);
}

// Flags byte (the caller's language), then LANGUAGE.RA | the .RAL file. A
// record naming no .RAL file is pointed at the one of the input.
void fuzz_language(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const auto in = parts(as_text(data + 1, size - 1), 2);
  const FileTree tree = file_tree("language");
  std::filesystem::create_directories(tree.host("LANG"));
  std::string list(in[0]);
  for (size_t i = 0; i < FILE_LOCAL::records_in(list, LanguageRecord::kSize); ++i) {
    const size_t at = i * LanguageRecord::kSize;
    if (list[at + 22] != 0) continue;
    const std::string path = "C:\\LANG\\FUZZ.RAL";
    list[at + 22] = static_cast<char>(path.size());
    list.replace(at + 23, path.size(), path);
  }
  write_file(tree.host("RA/LANGUAGE.RA"), list);
  write_file(tree.host("LANG/FUZZ.RAL"), in[1]);

  auto t = started_file_door(tree, FILE_LOCAL::Terminal::ansi);
  Door& door = **t;
  door.record.set_language(data[0]);
  if (!runs_to_end([&] { bbs::load_language(door); })) return;
  const int count = door.lang->prompt_count;
  std::vector<int> numbers = {-1, 0, 65535, 65536, count - 1, count, count + 1};
  for (int n = 1; n <= std::min(count, 600); ++n) numbers.push_back(n);
  for (int n : numbers) {
    const std::string text = bbs::prompt_text(door, n);
    check(text.size() <= 255, "a prompt is at most 255 characters");
  }
  runs_to_end([&] {
    term::door_write(door, bbs::prompt_text(door, term::kMorePrompt));
    term::door_write(door, "\x0b]068");
  });
  check_screen(door);
}

// Six bytes (the caller's elapsed minutes, baud and security level), then
// LIMITS.RA.
void fuzz_limits(const uint8_t* data, size_t size) {
  if (size < 6) return;
  const std::string_view file = as_text(data + 6, size - 6);
  const FileTree tree = file_tree("limits");
  write_file(tree.host("RA/LIMITS.RA"), file);
  auto t = file_door(tree);
  Door& door = **t;
  door.record.set_elapsed(static_cast<int16_t>(data[0] | data[1] << 8));
  door.record.set_baud(static_cast<uint16_t>(data[2] | data[3] << 8));
  const uint16_t level = static_cast<uint16_t>(data[4] | data[5] << 8);

  check(bbs::apply_security_level(door, level), "LIMITS.RA is read");
  check(door.record.security() == level, "the level is set");
  // The first record with the highest level not above the caller's (a level
  // 0 record is never better than none).
  std::array<uint8_t, 80> best{};
  for (size_t i = 0; i < FILE_LOCAL::records_in(file, 80); ++i) {
    const std::string_view r = FILE_LOCAL::record_at(file, 80, i);
    const uint16_t s =
        static_cast<uint16_t>(static_cast<uint8_t>(r[0]) | static_cast<uint8_t>(r[1]) << 8);
    if (s > rec::u16(best, 0) && s <= level) std::copy(r.begin(), r.end(), best.begin());
  }
  const int32_t minutes = rec::u16(best, 2), elapsed = door.record.elapsed();
  const int32_t left = minutes > elapsed ? std::min<int32_t>(minutes - elapsed, 65535) : 1;
  check(door.record.time_limit() == left, "time left from the best record");
  check(door.record.time_limit() >= 1, "at least a minute");
  check(door.record.download_limit() ==
            rec::u16(best, LimitsRecord::download_offset(door.record.baud())),
        "download limit from the best record");
}

// The current menu's .MNU | GLOBALRA.MNU | the key handed off.
void fuzz_hand_off(const uint8_t* data, size_t size) {
  const auto in = parts(as_text(data, size), 3);
  const FileTree tree = file_tree("hand_off");
  write_file(tree.host("RA/MENUS/MAIN.MNU"), in[0]);
  write_file(tree.host("RA/MENUS/GLOBALRA.MNU"), in[1]);
  write_file(tree.host("START/EXITINFO.BBS"), std::string(CallerRecord::kSize, '\0'));
  const std::filesystem::path temp_menu = tree.host("RA/MENUS/TTMP01.MNU");

  auto t = file_door(tree);
  Door& door = **t;
  door.call.exitinfo_path = "C:\\START\\EXITINFO.BBS";
  door.call.exitinfo_loaded = true;
  door.menu->current_menu_name = "MAIN";
  const size_t kSize = RaMenuRecord::kSize;
  const bool has_header = in[0].size() >= kSize;

  door::write_fallback_hand_off(door);
  check(std::filesystem::exists(temp_menu) == has_header,
        "a fallback exactly when there is a menu");
  if (has_header) {
    const std::string fallback = read_file(temp_menu);
    check(fallback.size() == 2 * kSize && fallback.substr(0, kSize) == in[0].substr(0, kSize),
          "the fallback is the header and one record");
  }

  int code = -1;
  try {
    door::hand_off(door, in[2]);
  } catch (const platform::ProgramEnd& end) {
    code = end.code;
  }
  check(code == 0, "the hand-off ends the program with 0");
  check(std::filesystem::exists(temp_menu) == has_header,
        "a hand-off exactly when there is a menu");
  if (!has_header) return;

  // The header, the entries whose key matches (from GLOBALRA.MNU when the menu
  // has none), and the way back.
  auto upcase = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
  };
  const std::string key = upcase(std::string(in[2]));
  auto matching = [&](std::string_view file, size_t first) {
    size_t n = 0;
    for (size_t i = first; i < FILE_LOCAL::records_in(file, kSize); ++i)
      n += upcase(FILE_LOCAL::field(FILE_LOCAL::record_at(file, kSize, i), 267, 8)) == key;
    return n;
  };
  size_t matches = matching(in[0], 1);
  if (matches == 0) matches = matching(in[1], 0);
  const std::string written = read_file(temp_menu);
  check(written.size() == (matches + 2) * kSize, "header, matches and the way back");
  check(written.substr(0, kSize) == in[0].substr(0, kSize), "the header as it was");
  for (size_t i = 1; i <= matches + 1; ++i)
    check(FILE_LOCAL::field(FILE_LOCAL::record_at(written, kSize, i), 267, 8) == "\x01",
          "every entry runs at once");
  check(read_file(tree.host("START/EXITINFO.BBS")).size() == CallerRecord::kSize,
        "the caller record written back in place");
}

// NODE1.RA | the caller's keys (Enter for Ctrl-A waits).
void fuzz_node_messages(const uint8_t* data, size_t size) {
  const auto in = parts(as_text(data, size), 2);
  // Another node's text: nothing but the format's two codes may act.
  const std::string text = bbs::node_message_line_text(in[0]);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c == 11) {
      check(i + 1 < text.size() && text[i + 1] == ']', "Ctrl-K only before ]");
      ++i;
    } else if (c != 1) {
      check(c >= 32 && c != 127, "no other control characters");
    }
    if (c == '`') {
      check(i + 1 < text.size() && text[i + 1] == '`', "backticks doubled");
      ++i;
    }
  }

  const FileTree tree = file_tree("node_messages");
  write_file(tree.host("RA/NODE1.RA"), in[0]);
  auto t = started_file_door(tree, FILE_LOCAL::Terminal::ansi);
  Door& door = **t;
  door.config.bytes[1538] = 1;  // multi-line
  bbs::install_default_watch_handlers(door);
  t->link->arrive(std::string(in[1]));
  const bool ran = runs_to_end([&] { bbs::show_node_messages(door); });
  check_screen(door);
  check(!door.status->showing_node_messages, "the display flag is down");
  if (ran) check(!std::filesystem::exists(tree.host("RA/NODE1.RA")), "shown messages are gone");
}

}  // namespace fuzz

#include "door/menu_loop.h"

#include <algorithm>

#include "bbs/caller_record_io.h"
#include "bbs/system_log.h"
#include "bbs/who_is_online.h"
#include "door.h"
#include "door/bar_styles.h"
#include "door/hand_off.h"
#include "door/jump_menu.h"
#include "door/menu_config.h"
#include "door/menu_door_state.h"
#include "door/music_menu.h"
#include "door/pop_quiz.h"
#include "platform/control_chars.h"
#include "platform/end_exceptions.h"
#include "platform/pc_keys.h"
#include "term/door_device.h"
#include "term/fossil.h"
#include "term/keys.h"
#include "term/show_file.h"
#include "term/std_output.h"
#include "term/terminal.h"
#include "term/utils.h"

namespace door {
namespace {
namespace FILE_LOCAL {

using ctl::kCtrlS;
using pc_key::kDown, pc_key::kEnd, pc_key::kHome, pc_key::kLeft, pc_key::kPgDn, pc_key::kPgUp,
    pc_key::kRight, pc_key::kUp;

const MenuModel& model(const Door& door) { return door.menu->model; }

// The highlighted item's number; 0 when the menu shows no entry.
int highlighted(const Door& door, const MenuLoopState& s) {
  return model(door).grid.item_at(s.current_column, s.current_row);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void draw_highlight(Door& door, const MenuLoopState& s) {
  if (int item = highlighted(door, s); item != 0 && still_bar(door))
    draw_bar(door, model(door).item(item));
}

void unhighlight(Door& door, const MenuLoopState& s) {
  if (int item = highlighted(door, s); item != 0) draw_entry(door, model(door).item(item));
}

void move_up(Door& door, MenuLoopState& s) {
  unhighlight(door, s);
  // A wrap keeps the wave where it was; every other move starts it afresh.
  if (--s.current_row == 0)
    s.current_row = model(door).item_count();
  else
    reset_wave(door);
  while (s.current_row > 0 && highlighted(door, s) == 0) --s.current_row;
  if (s.current_row == 0) s.current_row = 1;
  draw_highlight(door, s);
}

void move_down(Door& door, MenuLoopState& s) {
  unhighlight(door, s);
  const ColumnGrid& grid = model(door).grid;
  if (++s.current_row == grid.column_length(s.current_column) + 1)
    s.current_row = 1;
  else
    reset_wave(door);
  while (s.current_row <= ColumnGrid::kRows && highlighted(door, s) == 0) ++s.current_row;
  if (s.current_row > ColumnGrid::kRows) s.current_row = 1;
  draw_highlight(door, s);
}

void move_sideways(Door& door, MenuLoopState& s, int step) {
  unhighlight(door, s);
  const ColumnGrid& grid = model(door).grid;
  int next = s.current_column + step;
  if (grid.column_length(next) != 0) {
    s.current_column = next;
    s.current_row = std::min(s.current_row, grid.column_length(next));
    reset_wave(door);
  }
  draw_highlight(door, s);
}

bool is_up(const MenuLoopState& s) {
  return (s.key_char == 0 &&
          (s.extended_code == kUp || s.extended_code == kPgUp || s.extended_code == kHome)) ||
         (s.key_char == '[' && s.extended_code == 'A');
}
bool is_down(const MenuLoopState& s) {
  return (s.key_char == 0 &&
          (s.extended_code == kDown || s.extended_code == kPgDn || s.extended_code == kEnd)) ||
         (s.key_char == '[' && s.extended_code == 'B');
}
bool is_right(const MenuLoopState& s) {
  return (s.key_char == 0 && s.extended_code == kRight) ||
         (s.key_char == '[' && s.extended_code == 'C');
}
bool is_left(const MenuLoopState& s) {
  return (s.key_char == 0 && s.extended_code == kLeft) ||
         (s.key_char == '[' && s.extended_code == 'D');
}

// The first item, hidden ones included, whose key is the key pressed, case-blind.
int hot_key_item(const Door& door, uint8_t key) {
  const MenuModel& m = model(door);
  for (int j = 1; j <= m.item_count(); ++j)
    if (term::upcase_char(static_cast<uint8_t>(m.item(j).key)) == term::upcase_char(key)) return j;
  return 0;
}

[[noreturn]] void hand_off_key(Door& door, char key) { hand_off(door, std::string(1, key)); }

// The door cannot serve a menu it has no record for: the sysop is told and
// the run ends, leaving the fallback hand-off for RA.
[[noreturn]] void end_without_menu(Door& door, const std::string& message) {
  bbs::log_line(door, message);
  term::console_write(door, message + "\r\n");
  platform::end_program(0);
}

}  // namespace FILE_LOCAL
}  // namespace

std::string strip_pipe_codes(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '|') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) break;
    i += 2;
  }
  return out;
}

void draw_entry(Door& door, const MenuItem& item) {
  if (item.hidden) return;
  const MenuModel& m = FILE_LOCAL::model(door);
  term::goto_xy(door, static_cast<uint8_t>(item.column), static_cast<uint8_t>(item.row));
  term::set_foreground(door, m.entry_foreground);
  term::set_background(door, m.entry_background);
  write_pipe_coded(door, item.label);
}

// The text between colour codes goes out in one write. A run that starts
// with the centring code has its first byte written alone: written a byte at
// a time, as labels were, it never centred.
void write_pipe_coded(Door& door, std::string_view text, TextWriter write) {
  for (size_t i = 0; i < text.size();) {
    const size_t bar = std::min(text.find('|', i), text.size());
    std::string_view run = text.substr(i, bar - i);
    if (run.size() >= 3 && run[0] == '`' && (run[1] == 'C' || run[1] == 'c') && run[2] == ':') {
      write(door, run.substr(0, 1));
      run.remove_prefix(1);
    }
    if (!run.empty()) write(door, run);
    if (bar + 2 >= text.size()) break;
    if (FILE_LOCAL::is_digit(text[bar + 1]) && FILE_LOCAL::is_digit(text[bar + 2]))
      term::set_foreground(
          door, static_cast<uint8_t>((text[bar + 1] - '0') * 10 + (text[bar + 2] - '0')));
    i = bar + 3;
  }
}

void draw_bar(Door& door, const MenuItem& item) {
  if (item.hidden) return;
  const MenuModel& m = FILE_LOCAL::model(door);
  term::set_foreground(door, m.bar_foreground);
  term::set_background(door, m.bar_background);
  term::goto_xy(door, static_cast<uint8_t>(item.column), static_cast<uint8_t>(item.row));
  term::door_write(door, strip_pipe_codes(item.label));
}

void redraw_menu(Door& door, MenuLoopState& state) {
  term::show_file(door, FILE_LOCAL::model(door).screen_file, "", false);
  for (const MenuItem& item : FILE_LOCAL::model(door).items) draw_entry(door, item);
  if (int item = FILE_LOCAL::highlighted(door, state); item != 0)
    draw_bar(door, FILE_LOCAL::model(door).item(item));
  state.extended_code = 27;
}

void menu_key(Door& door, MenuLoopState& s) {
  if (s.key_char == ctl::kEsc) {
    if (term::poll_input(door)) {
      s.key_char = term::read_key(door);
      if (s.key_char == '[') s.extended_code = term::read_key(door);
    } else {
      FILE_LOCAL::hand_off_key(door, FILE_LOCAL::model(door).escape_key);
    }
  }
  if (s.key_char == 0 && !bar_animated(door)) {
    s.extended_code = term::read_key(door);
  } else if (s.key_char == ctl::kCtrlD) {
    bbs::write_caller_record(door);
    open_music_menu(door, door.menu->home_directory);
    bbs::read_caller_record(door);
    redraw_menu(door, s);
  } else if (s.key_char == FILE_LOCAL::kCtrlS) {
    term::clear_screen(door);
    bbs::who_is_online(door, 0);
    redraw_menu(door, s);
  } else if (s.key_char == ctl::kTab && door.menu->jump_menu_available) {
    bbs::write_caller_record(door);
    open_jump_menu(door, true);
    redraw_menu(door, s);
  }
  // The quiz is the sysop's: Alt-P from the caller's line does nothing.
  if (s.extended_code == pc_key::kAltP && door.keys.last_key_local) {
    run_pop_quiz(door);
    redraw_menu(door, s);
  }

  const bool has_entries = !FILE_LOCAL::model(door).grid.empty();
  if (FILE_LOCAL::is_up(s)) {
    if (has_entries) FILE_LOCAL::move_up(door, s);
  } else if (FILE_LOCAL::is_down(s)) {
    if (has_entries) FILE_LOCAL::move_down(door, s);
  } else if (int j = FILE_LOCAL::hot_key_item(door, s.key_char); j != 0) {
    FILE_LOCAL::unhighlight(door, s);
    if (still_bar(door)) draw_bar(door, FILE_LOCAL::model(door).item(j));
    FILE_LOCAL::hand_off_key(door, FILE_LOCAL::model(door).item(j).key);
  } else if (FILE_LOCAL::is_right(s)) {
    if (has_entries) FILE_LOCAL::move_sideways(door, s, +1);
  } else if (FILE_LOCAL::is_left(s)) {
    if (has_entries) FILE_LOCAL::move_sideways(door, s, -1);
  }

  if (s.key_char == ctl::kEnter && has_entries) {
    term::set_foreground(door, FILE_LOCAL::model(door).entry_foreground);
    term::set_background(door, FILE_LOCAL::model(door).entry_background);
    FILE_LOCAL::hand_off_key(door,
                             FILE_LOCAL::model(door).item(FILE_LOCAL::highlighted(door, s)).key);
  }
}

void run_menu_loop(Door& door) {
  MenuLoadResult loaded =
      load_menu_configuration(door, term::upcase_string(door.menu->current_menu_name));
  if (!loaded) FILE_LOCAL::end_without_menu(door, loaded.message);

  if (term::show_file(door, FILE_LOCAL::model(door).screen_file, "", false) == 1) {
    term::goto_xy(door, 1, 1);
    term::std_writeln(door, " ANSI FILE NOT FOUND!!!!!! ");
    bbs::make_written_files_durable(door);
    term::read_key(door);
    platform::end_program(254);
  }
  MenuLoopState state;
  if (FILE_LOCAL::model(door).is_animated()) load_bar_style(door);
  for (const MenuItem& item : FILE_LOCAL::model(door).items) draw_entry(door, item);
  FILE_LOCAL::draw_highlight(door, state);
  reset_wave(door);
  if (FILE_LOCAL::model(door).is_animated()) start_bar_style(door);
  // The menu is drawn: it goes to the caller, then what start-up wrote goes
  // to the disk, before the first key.
  if (!bar_animated(door)) term::set_foreground(door, 0);
  term::push_output(door);
  bbs::make_written_files_durable(door);

  for (;;) {
    if (bar_animated(door)) {
      bar_style_frame(door, state);
      if (state.key_char == 0 && state.extended_code == 0) continue;
    } else {
      term::set_foreground(door, 0);
      state.key_char = term::read_key(door);
    }
    menu_key(door, state);
  }
}

}  // namespace door

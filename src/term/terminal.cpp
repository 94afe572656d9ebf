#include "term/terminal.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "door.h"
#include "platform/control_chars.h"
#include "term/avatar.h"
#include "term/fossil.h"
#include "term/std_output.h"

namespace term {
namespace {
namespace FILE_LOCAL {

constexpr char kEsc = ctl::kEsc;
using avatar::Command;

enum class Kind { plain, ansi, avatar };

// AVATAR wins over ANSI when the caller record sets both.
Kind caller_kind(const Door& door) {
  if (door.call.avatar_mode) return Kind::avatar;
  if (door.call.ansi_mode) return Kind::ansi;
  return Kind::plain;
}

bool remote_allowed(const Door& door) { return door.call.door_started && !door.link.sysop_only; }

bool colour_allowed(const Door& door) {
  return remote_allowed(door) && (door.call.ansi_mode || door.call.avatar_mode);
}

void set_text_attribute(Door& door, uint8_t attribute) {
  door.screen.attribute = attribute;
  if (colour_allowed(door)) send_attribute(door);
}

// Every AVATAR command ends insert mode on the caller's side.
void send_avatar(Door& door, std::string_view command) {
  door.echo.avatar_insert_mode = false;
  remote_send_string(door, command);
}

// An AVATAR 22 command with its arguments.
std::string avatar(Command command, std::initializer_list<uint8_t> arguments = {}) {
  std::string out{static_cast<char>(avatar::kLead), static_cast<char>(command)};
  for (uint8_t b : arguments) out.push_back(static_cast<char>(b));
  return out;
}

std::string ansi_colour_change(uint8_t old_attr, uint8_t new_attr) {
  const int fg = new_attr & 7, bg = (new_attr & 0x70) >> 4;
  const bool bold = new_attr & 0x08, blink = new_attr & 0x80;
  bool fg_changed = (old_attr & 7) != fg;
  bool bg_changed = (old_attr & 0x70) != (new_attr & 0x70);
  bool bold_changed = (old_attr & 0x08) != (new_attr & 0x08);
  bool blink_changed = (old_attr & 0x80) != (new_attr & 0x80);
  const int fg_code = ansi_colour_order[fg], bg_code = ansi_colour_order[bg];
  std::string list;
  // Switching bold or blink off takes a reset, after which all else is default.
  if ((bold_changed && !bold) || (blink_changed && !blink)) {
    list = "0;";
    fg_changed = fg_code != 7;
    bg_changed = bg_code != 0;
    bold_changed = bold;
    blink_changed = blink;
  }
  if (bold_changed && bold) list += "1;";
  if (blink_changed && blink) list += "5;";
  if (fg_changed) list += "3" + std::to_string(fg_code) + ";";
  if (bg_changed) list += "4" + std::to_string(bg_code) + ";";
  if (!list.empty()) list.pop_back();
  return std::string{kEsc, '['} + list + "m";
}

// The shortest ANSI sequence that moves the cursor; the earliest of equals.
// Relative moves only when the caller's cursor is known to be where ours is.
std::string ansi_move(int from_col, int from_row, int col, int row, bool absolute) {
  const std::string csi{kEsc, '['};
  const std::string r = std::to_string(row), c = std::to_string(col);
  std::string best = csi + r + ";" + c + "H";
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (col == 1) consider(csi + r + "H");
  if (row == 1) consider(csi + ";" + c + "H");
  if (col == 1 && row == 1) consider(csi + "H");
  if (absolute) return best;
  if (col == from_col) {
    if (row < from_row) consider(csi + std::to_string(from_row - row) + "A");
    if (row > from_row) consider(csi + std::to_string(row - from_row) + "B");
  }
  if (row == from_row) {
    if (col < from_col) consider(csi + std::to_string(from_col - col) + "D");
    if (col > from_col) consider(csi + std::to_string(col - from_col) + "C");
  }
  return best;
}

std::string avatar_move(int from_col, int from_row, int col, int row, bool absolute) {
  if (!absolute) {
    if (col == from_col && row == from_row + 1) return avatar(Command::cursor_down);
    if (col == from_col && row == from_row - 1) return avatar(Command::cursor_up);
    if (row == from_row && col == from_col + 1) return avatar(Command::cursor_right);
    if (row == from_row && col == from_col - 1) return avatar(Command::cursor_left);
  }
  return avatar(Command::goto_xy, {static_cast<uint8_t>(row), static_cast<uint8_t>(col)});
}

// A plain terminal only moves forward: line ends, blanks and backspaces, all
// through standard output so the local cursor follows. Bounded, because
// swallowed output (an aborted display) never moves the cursor.
void plain_move(Door& door, int col, int row) {
  auto& s = door.screen;
  for (int i = 0; s.where_y() < row && i < platform::TextScreen::kRows; ++i)
    std_write(door, "\r\n");
  for (int i = 0; s.where_x() < col && i < platform::TextScreen::kColumns; ++i)
    std_write(door, " ");
  for (int i = 0; s.where_x() > col && i < platform::TextScreen::kColumns; ++i)
    std_write(door, "\b");
}

// Colour 3, then the form feed: every caller but an ANSI one clears this way.
std::string avatar_clear_screen() {
  return avatar(Command::set_attribute, {3}) + static_cast<char>(avatar::kClearScreen);
}

}  // namespace FILE_LOCAL
}  // namespace

void set_foreground(Door& door, uint8_t colour) {
  uint8_t fg = (colour & 0xF0) ? static_cast<uint8_t>((colour & 15) | 0x80) : colour;
  FILE_LOCAL::set_text_attribute(door, static_cast<uint8_t>((door.screen.attribute & 0x70) | fg));
}

void set_background(Door& door, uint8_t colour) {
  FILE_LOCAL::set_text_attribute(
      door, static_cast<uint8_t>((door.screen.attribute & 0x8F) | ((colour & 7) << 4)));
}

void low_intensity(Door& door) {
  FILE_LOCAL::set_text_attribute(door, static_cast<uint8_t>(door.screen.attribute & ~0x08));
}

void high_intensity(Door& door) {
  FILE_LOCAL::set_text_attribute(door, static_cast<uint8_t>(door.screen.attribute | 0x08));
}

void send_attribute(Door& door) {
  const uint8_t text = door.screen.attribute, sent = door.term.sent_attribute;
  if (text == sent) return;
  switch (FILE_LOCAL::caller_kind(door)) {
    case FILE_LOCAL::Kind::avatar:
      if ((text & 0x7F) == (sent & 0x7F) && (text & 0x80)) {
        FILE_LOCAL::send_avatar(door, FILE_LOCAL::avatar(FILE_LOCAL::Command::blink_on));
      } else {
        std::string seq = FILE_LOCAL::avatar(FILE_LOCAL::Command::set_attribute,
                                             {static_cast<uint8_t>(text & 0x7F)});
        if (text & 0x80) seq += FILE_LOCAL::avatar(FILE_LOCAL::Command::blink_on);
        FILE_LOCAL::send_avatar(door, seq);
      }
      break;
    case FILE_LOCAL::Kind::ansi:
      remote_send_string(door, FILE_LOCAL::ansi_colour_change(sent, text));
      break;
    case FILE_LOCAL::Kind::plain:
      return;  // a plain caller's colour never changes
  }
  door.term.sent_attribute = text;
}

void goto_xy(Door& door, uint8_t column, uint8_t row) {
  auto& s = door.screen;
  if (!FILE_LOCAL::remote_allowed(door)) {
    s.goto_xy(column, row);
    return;
  }
  // Column or row 0 would move the caller's cursor but not the local one.
  int col = std::clamp<int>(column, 1, platform::TextScreen::kColumns);
  int r = std::clamp<int>(row, 1, s.output_bottom());
  const int from_col = s.where_x(), from_row = s.where_y();
  if (col == from_col && r == from_row) return;
  const bool absolute = door.term.wrap_in_doubt;
  switch (FILE_LOCAL::caller_kind(door)) {
    case FILE_LOCAL::Kind::avatar:
      FILE_LOCAL::send_avatar(door, FILE_LOCAL::avatar_move(from_col, from_row, col, r, absolute));
      break;
    case FILE_LOCAL::Kind::ansi:
      remote_send_string(door, FILE_LOCAL::ansi_move(from_col, from_row, col, r, absolute));
      break;
    case FILE_LOCAL::Kind::plain:
      FILE_LOCAL::plain_move(door, col, r);
      return;
  }
  if (absolute) door.term.wrap_in_doubt = false;
  s.goto_xy(col, r);
}

void clear_screen(Door& door) {
  if (!FILE_LOCAL::remote_allowed(door)) {
    door.screen.clear();
    return;
  }
  // Closes a text code that earlier output left open; nothing stays visible.
  std_write(door, ":\b \b");
  door.screen.attribute = 3;
  door.term.sent_attribute = 3;
  door.screen.clear();
  door.term.wrap_in_doubt = false;
  if (FILE_LOCAL::caller_kind(door) == FILE_LOCAL::Kind::ansi)
    remote_send_string(door, "\x1b[0;36m\x1b[2J\x1b[H");
  else
    FILE_LOCAL::send_avatar(door, FILE_LOCAL::avatar_clear_screen());
  if (door.hooks.show_node_messages) door.hooks.show_node_messages(door);
}

void clear_to_eol(Door& door) {
  door.screen.clear_to_eol();
  if (!FILE_LOCAL::remote_allowed(door)) return;
  switch (FILE_LOCAL::caller_kind(door)) {
    case FILE_LOCAL::Kind::avatar:
      FILE_LOCAL::send_avatar(door, FILE_LOCAL::avatar(FILE_LOCAL::Command::clear_to_eol));
      break;
    case FILE_LOCAL::Kind::ansi:
      remote_send_string(door, "\x1b[K");
      break;
    case FILE_LOCAL::Kind::plain:
      for (int i = 0; door.screen.where_x() < platform::TextScreen::kColumns &&
                      i < platform::TextScreen::kColumns;
           ++i)
        std_write(door, " ");
      break;
  }
}

void repeat_char(Door& door, uint8_t character, uint8_t count) {
  if (count == 0) return;
  if (FILE_LOCAL::caller_kind(door) == FILE_LOCAL::Kind::avatar && count >= 3)
    std_write(door, std::string{static_cast<char>(avatar::kRepeat), static_cast<char>(character),
                                static_cast<char>(count)});
  else
    std_write(door, std::string(count, static_cast<char>(character)));
}

namespace {
namespace FILE_LOCAL {

bool ansi_caller(Door& door) { return caller_kind(door) == Kind::ansi && remote_allowed(door); }

std::string ansi_position(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace FILE_LOCAL
}  // namespace

void send_local_cursor(Door& door) {
  if (!FILE_LOCAL::ansi_caller(door)) return;
  remote_send_string(
      door, FILE_LOCAL::ansi_position(door.screen.cursor_column(), door.screen.cursor_row()));
  door.term.wrap_in_doubt = false;
}

void send_local_area(Door& door, int left, int top, int right, int bottom) {
  if (!FILE_LOCAL::ansi_caller(door)) return;
  const platform::TextScreen& s = door.screen;
  if (left > right || top > bottom) {
    send_attribute(door);  // an empty area still sets the colour
    return;
  }
  constexpr int kLastColumn = platform::TextScreen::kColumns,
                kLastRow = platform::TextScreen::kRows;
  std::string out;
  uint8_t shown = door.term.sent_attribute;
  auto put = [&](platform::Cell cell) {
    if (cell.attr != shown) out += FILE_LOCAL::ansi_colour_change(shown, cell.attr);
    shown = cell.attr;
    out.push_back(static_cast<char>(cell.ch));
  };
  for (int row = top; row <= bottom; ++row) {
    out += FILE_LOCAL::ansi_position(left, row);
    for (int col = left; col <= right; ++col) {
      if (col == kLastColumn && row == kLastRow) {
        // A character written into the last cell scrolls a terminal that
        // wraps at once. It goes in one cell to the left and is pushed over
        // by an inserted blank, which the cell to its left then fills.
        out += FILE_LOCAL::ansi_position(kLastColumn - 1, kLastRow);
        put(s.at(kLastColumn, kLastRow));
        out += "\x1b[D\x1b[@";
        put(s.at(kLastColumn - 1, kLastRow));
        continue;
      }
      put(s.at(col, row));
    }
  }
  // Back to where the door's output goes on, in its colour. A cell written in
  // the last column leaves the caller's cursor there, so the place is sent.
  if (shown != s.attribute) out += FILE_LOCAL::ansi_colour_change(shown, s.attribute);
  out += FILE_LOCAL::ansi_position(s.cursor_column(), s.cursor_row());
  door.term.sent_attribute = s.attribute;
  door.term.wrap_in_doubt = false;
  remote_send_string(door, out);
}

void send_scroll_lines(Door& door, int top, int bottom, int lines, bool up) {
  if (!FILE_LOCAL::ansi_caller(door) || top > bottom || lines <= 0) return;
  send_attribute(door);  // the new lines are blank in the current colour
  const std::string n = std::to_string(lines);
  // Lines deleted and inserted in pairs, so that the rows below the area
  // come back to where they were.
  const int far = bottom - lines + 1;
  std::string out;
  if (up)
    out = FILE_LOCAL::ansi_position(1, top) + "\x1b[" + n + "M" +
          FILE_LOCAL::ansi_position(1, far) + "\x1b[" + n + "L";
  else
    out = FILE_LOCAL::ansi_position(1, far) + "\x1b[" + n + "M" +
          FILE_LOCAL::ansi_position(1, top) + "\x1b[" + n + "L";
  out += FILE_LOCAL::ansi_position(door.screen.cursor_column(), door.screen.cursor_row());
  door.term.wrap_in_doubt = false;
  remote_send_string(door, out);
}

void send_delete_char(Door& door) {
  if (FILE_LOCAL::ansi_caller(door)) remote_send_string(door, "\x1b[P");
}

void send_screen_clear(Door& door) {
  if (!FILE_LOCAL::remote_allowed(door)) return;
  if (FILE_LOCAL::caller_kind(door) == FILE_LOCAL::Kind::ansi) {
    send_attribute(door);
    remote_send_string(door, "\x1b[2J\x1b[H");
  } else {
    remote_send_string(door, FILE_LOCAL::avatar_clear_screen());
    door.term.sent_attribute = 3;
  }
  door.term.wrap_in_doubt = false;
}

void send_clear_to_eol(Door& door) {
  if (!FILE_LOCAL::ansi_caller(door)) return;
  send_attribute(door);
  remote_send_string(door, "\x1b[K");
}

void send_insert_mode(Door& door, bool on) {
  if (FILE_LOCAL::ansi_caller(door)) remote_send_string(door, on ? "\x1b[4h" : "\x1b[4l");
}

}  // namespace term

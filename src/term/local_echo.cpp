#include "term/local_echo.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "door.h"
#include "term/door_device.h"
#include "term/fossil.h"
#include "term/terminal.h"
#include "term/text_codes.h"

namespace term {
namespace {

using platform::Cell;
using platform::TextScreen;

// ---- Where the echo reaches other stages of the output pipeline ----

// Sends bytes straight to the caller.
void echo_send_to_caller(Door& door, std::string_view bytes) { remote_send_string(door, bytes); }

// Writes text to standard output, through the whole output pipeline again
// (a repeat pattern's text re-enters the door text device this way).
void echo_write_through_device(Door& door, std::string_view text) { door_write(door, text); }

// ---- Local screen helpers ----

// The last row local output may use: a status page 1-9 holds rows 24-25.
int echo_last_row(const Door& door) {
  uint8_t page = door.record.status_line();
  return page >= 1 && page <= 9 ? TextScreen::kRows - 2 : TextScreen::kRows;
}

// Sets the local colour and notes that the caller's terminal has it too.
void echo_set_attribute(Door& door, uint8_t attribute) {
  door.screen.attribute = attribute;
  door.term.sent_attribute = attribute;
}

// The colour rule of set_foreground: bits 4-7 of the value mean blink.
uint8_t with_foreground(uint8_t attribute, uint8_t colour) {
  uint8_t fg = (colour & 0xF0) ? static_cast<uint8_t>((colour & 0x0F) | 0x80) : colour;
  return static_cast<uint8_t>((attribute & 0x70) | fg);
}

// The colour rule of set_background.
uint8_t with_background(uint8_t attribute, uint8_t colour) {
  return static_cast<uint8_t>((attribute & 0x8F) | ((colour & 7) << 4));
}

// Moves the cells from the cursor to column 79 one to the right; column 80 is lost.
void echo_shift_right(TextScreen& s) {
  int row = s.cursor_row();
  for (int c = TextScreen::kColumns - 1; c >= s.cursor_column(); --c)
    s.put(c + 1, row, s.at(c, row));
}

// Moves the cells right of the cursor one to the left; column 80 becomes a blank.
void echo_shift_left(TextScreen& s, uint8_t blank_attribute) {
  int row = s.cursor_row();
  for (int c = s.cursor_column(); c < TextScreen::kColumns; ++c) s.put(c, row, s.at(c + 1, row));
  s.put(TextScreen::kColumns, row, Cell{' ', blank_attribute});
}

// ---- AVATAR commands ----

// Scrolls the rectangle (left, top)-(right, bottom) n lines; n = 0 clears it.
void avatar_scroll_area(Door& door, int n, int top, int left, int bottom, int right, bool up) {
  const int last_row = echo_last_row(door);
  auto fix = [](int v, int most) { return std::min(std::max(v, 1), most); };
  top = fix(top, last_row);
  bottom = fix(bottom, last_row);
  left = fix(left, TextScreen::kColumns);
  right = fix(right, TextScreen::kColumns);
  // An inverted rectangle is no area at all; the console would otherwise
  // keep its old window and scroll that instead.
  if (left > right || top > bottom) return;

  TextScreen& s = door.screen;
  const int wl = s.window_left(), wt = s.window_top(), wr = s.window_right(),
            wb = s.window_bottom();
  const int column = s.cursor_column(), row = s.cursor_row();
  s.set_window(left, top, right, bottom);
  if (n == 0) {
    s.clear();
  } else {
    // Beyond the area's height every further line changes nothing.
    int lines = std::min(n, bottom - top + 1);
    for (int i = 0; i < lines; ++i) {
      if (up) {
        s.scroll_up();
      } else {
        s.goto_xy(1, 1);
        s.insert_line();
      }
    }
  }
  s.set_window(wl, wt, wr, wb);
  s.set_cursor_absolute(column, row);
}

// Fills rows x columns cells from the cursor with a character and attribute,
// straight into the screen's cells; the cursor stays.
void avatar_fill_area(Door& door, uint8_t attribute, uint8_t ch, int rows, int columns) {
  echo_set_attribute(door, attribute);
  TextScreen& s = door.screen;
  const int c0 = s.cursor_column(), r0 = s.cursor_row();
  const int c1 = std::min(c0 + columns - 1, TextScreen::kColumns);
  const int r1 = std::min(r0 + rows - 1, echo_last_row(door));
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) s.put(c, r, Cell{ch, attribute});
}

// Moves the cursor by one cell; moves that leave the window are ignored.
void avatar_step(TextScreen& s, int dx, int dy) { s.goto_xy(s.where_x() + dx, s.where_y() + dy); }

// Carries out a 22 command locally; returns false for the repeat pattern,
// whose text reaches the caller instead of the command.
bool avatar_run_control(Door& door, std::span<const uint8_t> cmd) {
  TextScreen& s = door.screen;
  EchoState& e = door.echo;
  if (cmd[1] == 25) {
    const size_t n = cmd[2];
    std::string pattern(reinterpret_cast<const char*>(cmd.data()) + 3, n);
    for (int i = 0; i < cmd[3 + n]; ++i) echo_write_through_device(door, pattern);
    return false;
  }
  e.avatar_insert_mode = false;
  switch (cmd[1]) {
    case 1:
      echo_set_attribute(door, cmd[2] & 0x7F);
      break;
    case 2:
      echo_set_attribute(door, s.attribute | 0x80);
      break;
    case 3:
      avatar_step(s, 0, -1);
      break;
    case 4:
      avatar_step(s, 0, 1);
      break;
    case 5:
      avatar_step(s, -1, 0);
      break;
    case 6:
      avatar_step(s, 1, 0);
      break;
    case 7:
      s.clear_to_eol();
      break;
    case 8:
      s.goto_xy(cmd[3], cmd[2]);
      break;
    case 9:
      e.avatar_insert_mode = true;
      break;
    case 10:
      avatar_scroll_area(door, cmd[2], cmd[3], cmd[4], cmd[5], cmd[6], true);
      break;
    case 11:
      avatar_scroll_area(door, cmd[2], cmd[3], cmd[4], cmd[5], cmd[6], false);
      break;
    case 12:
      avatar_fill_area(door, cmd[2] & 0x7F, ' ', cmd[3], cmd[4]);
      break;
    case 13:
      avatar_fill_area(door, cmd[2], cmd[3], cmd[4], cmd[5]);
      break;
    case 14:
      echo_shift_left(s, door.term.sent_attribute);
      break;
  }
  return true;
}

// What a command did, for a caller whose terminal speaks ANSI, not AVATAR:
// the local screen's result in ANSI. Plain callers get only repeated text.
void avatar_show_to_other_caller(Door& door, std::span<const uint8_t> cmd, uint8_t sent_before,
                                 bool insert_before) {
  TextScreen& s = door.screen;
  if (cmd[0] == 25) {
    remote_send_string(door, std::string(cmd[2], static_cast<char>(cmd[1])));
    return;
  }
  const uint8_t shown = door.term.sent_attribute;
  door.term.sent_attribute = sent_before;  // what the caller's terminal still has
  if (insert_before && !door.echo.avatar_insert_mode) send_insert_mode(door, false);
  if (cmd[0] == 12) {
    send_screen_clear(door);
    return;
  }
  const int column = s.cursor_column(), row = s.cursor_row(), last = echo_last_row(door);
  auto area = [&](int rows, int columns) {
    send_local_area(door, column, row, std::min(column + columns - 1, TextScreen::kColumns),
                    std::min(row + rows - 1, last));
  };
  switch (cmd[1]) {
    case 1:
    case 2:
      send_attribute(door);
      break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
      send_local_cursor(door);
      break;
    case 7:
      send_clear_to_eol(door);
      break;
    case 9:
      send_insert_mode(door, true);
      break;
    case 10:
    case 11:
      // The whole width is repainted: the area's bounds were cut to the screen.
      send_local_area(door, 1, 1, TextScreen::kColumns, last);
      break;
    case 12:
      area(cmd[3], cmd[4]);
      break;
    case 13:
      area(cmd[4], cmd[5]);
      break;
    case 14:
      send_local_area(door, column, row, TextScreen::kColumns, row);
      break;
    default:
      door.term.sent_attribute = shown;
  }
}

// Carries out a complete AVATAR command locally and passes it on to the caller.
void avatar_run_command(Door& door, std::span<const uint8_t> cmd) {
  TextScreen& s = door.screen;
  const uint8_t sent_before = door.term.sent_attribute;
  const bool insert_before = door.echo.avatar_insert_mode;
  const bool avatar_caller = door.call.avatar_mode;
  bool forward = true;
  switch (cmd[0]) {
    case 12:
      door.echo.avatar_insert_mode = false;
      if (avatar_caller) echo_send_to_caller(door, "\x16\x01\x03");
      echo_set_attribute(door, 3);
      s.clear();
      break;
    case 25:
      for (int i = 0; i < cmd[2]; ++i) s.write_char(cmd[1]);
      break;
    default:
      forward = avatar_run_control(door, cmd);
  }
  if (!forward) return;
  if (avatar_caller)
    echo_send_to_caller(door, std::string_view(reinterpret_cast<const char*>(cmd.data()), cmd.size()));
  else
    avatar_show_to_other_caller(door, cmd, sent_before, insert_before);
}

// ---- AVATAR collector: one function per phase, each returning the next ----

void avatar_append(AvatarPending& p, uint8_t byte) {
  if (p.length < AvatarPending::kCapacity) p.bytes[p.length++] = byte;
}

// No command open: 12 is a whole command, 22 and 25 open one, the rest passes.
AvatarPhase avatar_idle(AvatarPending& p, uint8_t byte, std::string& out) {
  switch (byte) {
    case 12:
      avatar_append(p, byte);
      return AvatarPhase::complete;
    case 22:
      avatar_append(p, byte);
      return AvatarPhase::command;
    case 25:
      avatar_append(p, byte);
      p.needed = 3;
      return AvatarPhase::collect;
    default:
      out.push_back(static_cast<char>(byte));
      return AvatarPhase::idle;
  }
}

// After 22: the command byte fixes the length; an unknown one makes both text.
AvatarPhase avatar_command(AvatarPending& p, uint8_t byte, std::string& out) {
  avatar_append(p, byte);
  switch (byte) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
    case 14:
      return AvatarPhase::complete;
    case 1:
      p.needed = 3;
      return AvatarPhase::collect;
    case 8:
      p.needed = 4;
      return AvatarPhase::collect;
    case 12:
      p.needed = 5;
      return AvatarPhase::collect;
    case 13:
      p.needed = 6;
      return AvatarPhase::collect;
    case 10:
    case 11:
      p.needed = 7;
      return AvatarPhase::collect;
    case 25:
      return AvatarPhase::pattern_length;
    default:
      out.push_back(static_cast<char>(p.bytes[0]));
      out.push_back(static_cast<char>(byte));
      p.length = 0;
      return AvatarPhase::idle;
  }
}

// After 22, 25: the pattern length; the count byte follows the pattern.
AvatarPhase avatar_pattern_length(AvatarPending& p, uint8_t byte, std::string&) {
  avatar_append(p, byte);
  p.needed = static_cast<uint16_t>(byte + 4);
  return AvatarPhase::collect;
}

AvatarPhase avatar_collect(AvatarPending& p, uint8_t byte, std::string&) {
  avatar_append(p, byte);
  return p.length >= p.needed ? AvatarPhase::complete : AvatarPhase::collect;
}

// ---- ANSI echo ----

// Applies the parameters of ESC [ ... m to the local colour.
void ansi_set_graphics(Door& door) {
  const AnsiEchoState& a = door.echo.ansi;
  uint8_t attr = door.screen.attribute;
  const uint8_t sent_before = door.term.sent_attribute;
  const int count = std::max<int>(a.parameter_count, 1);
  for (int i = 0; i < count; ++i) {
    const int p = a.parameter_count == 0 ? 0 : a.parameters[i];
    if (p >= 30 && p <= 37) {
      attr = with_foreground(attr, (attr & 0x88) + ansi_colour_order[p - 30]);
    } else if (p >= 40 && p <= 47) {
      attr = with_background(attr, ansi_colour_order[p - 40]);
    } else {
      switch (p) {
        case 0:
          attr = 7;
          break;
        case 1:
          attr |= 0x08;
          break;
        case 2:
        case 22:
          attr &= 0xF7;
          break;
        case 4:
          attr = with_foreground(attr, 1);
          break;  // underline shows as blue
        case 5:
          attr |= 0x80;
          break;
        case 7:
          attr = with_background(with_foreground(attr, 0), 7);
          break;
        case 8:
          attr = with_background(with_foreground(attr, 0), 0);
          break;
        case 24:
          attr = with_foreground(attr, 7);
          break;
        case 25:
          attr = with_foreground(attr, sent_before & 0x0F);
          break;
        case 27:
          attr = with_background(with_foreground(attr, 7), 0);
          break;
        default:
          break;
      }
    }
  }
  echo_set_attribute(door, attr);
}

// Carries out the command of a final byte.
void ansi_run_final(Door& door, uint8_t final) {
  TextScreen& s = door.screen;
  AnsiEchoState& a = door.echo.ansi;
  const int x = s.where_x(), y = s.where_y();
  const int p1 = a.parameter_count == 0 ? 1 : a.parameters[0];
  const int height = s.window_bottom() - s.window_top() + 1;
  const int width = s.window_right() - s.window_left() + 1;
  switch (final) {
    // Moves stop at the window's edge, as the caller's terminal stops them
    // (ANSI screens send ESC [ 255 D to reach the left margin); 0 counts as 1.
    case 'A':
      s.goto_xy(x, std::max(1, y - std::max(p1, 1)));
      break;
    case 'B':
      s.goto_xy(x, std::min(height, y + std::max(p1, 1)));
      break;
    case 'C':
      s.goto_xy(std::min(width, x + std::max(p1, 1)), y);
      break;
    case 'D':
      s.goto_xy(std::max(1, x - std::max(p1, 1)), y);
      break;
    case 'H':
    case 'f':
      s.goto_xy(a.parameters[1] == 0 ? 1 : a.parameters[1],
                a.parameters[0] == 0 ? 1 : a.parameters[0]);
      break;
    case 'J':
      if (a.parameters[0] == 2) s.clear();
      break;
    case 'K':
      s.clear_to_eol();
      break;
    case 'L':
      for (int i = 0; i < std::min(p1, height); ++i) s.insert_line();
      break;
    case 'M':
      for (int i = 0; i < std::min(p1, height); ++i) s.delete_line();
      break;
    case 'm':
      ansi_set_graphics(door);
      break;
    case 's':
      a.saved_column = static_cast<uint8_t>(x);
      a.saved_row = static_cast<uint8_t>(y);
      break;
    case 'u':
      s.goto_xy(a.saved_column, a.saved_row);
      break;
    default:
      break;
  }
}

// Outside a sequence: the byte is shown, making room first in insert mode.
AnsiEchoPhase ansi_text(Door& door, uint8_t byte) {
  const bool control = byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13;
  if (door.echo.avatar_insert_mode && !control) echo_shift_right(door.screen);
  door.screen.write_char(byte);
  return AnsiEchoPhase::text;
}

// Inside a sequence: "[" starts the parameters, digits and ";" collect them,
// any other byte ends it.
AnsiEchoPhase ansi_escape(Door& door, uint8_t byte) {
  AnsiEchoState& a = door.echo.ansi;
  if (byte == '[') {
    a.parameter_count = 0;
    a.parameters.fill(0);
    a.parameters_overflow = false;
    return AnsiEchoPhase::escape;
  }
  if (byte == ';') {
    if (a.parameter_count == 0) a.parameter_count = 1;
    if (a.parameter_count < AnsiEchoState::kMaxParameters)
      ++a.parameter_count;
    else
      a.parameters_overflow = true;  // keep the first 100, drop the rest
    return AnsiEchoPhase::escape;
  }
  if (byte >= '0' && byte <= '9') {
    if (a.parameters_overflow) return AnsiEchoPhase::escape;
    if (a.parameter_count == 0) a.parameter_count = 1;
    uint8_t& p = a.parameters[a.parameter_count - 1];
    const int value = p * 10 + (byte - '0');
    if (value > 255) return AnsiEchoPhase::text;  // ends the sequence without effect
    p = static_cast<uint8_t>(value);
    return AnsiEchoPhase::escape;
  }
  ansi_run_final(door, byte);
  return AnsiEchoPhase::text;
}

}  // namespace

bool avatar_filter_idle(const Door& door) { return door.echo.avatar_phase == AvatarPhase::idle; }


std::string avatar_filter(Door& door, uint8_t byte) {
  EchoState& e = door.echo;
  AvatarPending& p = e.avatar_pending;
  std::string out;
  switch (e.avatar_phase) {
    case AvatarPhase::idle:
      e.avatar_phase = avatar_idle(p, byte, out);
      break;
    case AvatarPhase::command:
      e.avatar_phase = avatar_command(p, byte, out);
      break;
    case AvatarPhase::pattern_length:
      e.avatar_phase = avatar_pattern_length(p, byte, out);
      break;
    case AvatarPhase::collect:
    case AvatarPhase::complete:
      e.avatar_phase = avatar_collect(p, byte, out);
      break;
  }
  if (e.avatar_phase == AvatarPhase::complete) {
    // Empty the collector before running the command: a repeat pattern
    // writes through the pipeline, and so through this filter, again.
    const AvatarPending command = p;
    p.length = 0;
    p.needed = 0;
    e.avatar_phase = AvatarPhase::idle;
    avatar_run_command(door, std::span<const uint8_t>(command.bytes.data(), command.length));
  }
  return out;
}

void local_echo_run(Door& door, std::string_view bytes) {
  const AnsiEchoState& a = door.echo.ansi;
  for (char ch : bytes) {
    const auto byte = static_cast<uint8_t>(ch);
    // Outside a sequence and insert mode a glyph only lands on the screen.
    if (a.phase == AnsiEchoPhase::text && !door.echo.avatar_insert_mode && byte >= 32 && byte != 27)
      door.screen.put_glyph(byte);
    else
      local_echo(door, byte);
  }
}

void local_echo(Door& door, uint8_t byte) {
  AnsiEchoState& a = door.echo.ansi;
  if (byte == 27) {
    a.phase = AnsiEchoPhase::escape;
    return;
  }
  a.phase = a.phase == AnsiEchoPhase::text ? ansi_text(door, byte) : ansi_escape(door, byte);
}

}  // namespace term

#include "term/avatar_filter.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "door.h"
#include "platform/scope_exit.h"
#include "term/avatar.h"
#include "term/door_device.h"
#include "term/fossil.h"
#include "term/local_echo.h"
#include "term/terminal.h"

namespace term {
namespace {
namespace FILE_LOCAL {

constexpr int kRepeatNesting = 2;

using platform::Cell;
using platform::TextScreen;

// ---- Where the echo reaches other stages of the output pipeline ----

// Whether what the echo sends reaches the caller: as the block being
// written decided, or, outside one, as the line is now.
bool echo_sends(Door& door) {
  return door.echo.block_send < 0 ? remote_send_allowed(door) : door.echo.block_send > 0;
}

// Sends bytes straight to the caller.
void echo_send_to_caller(Door& door, std::string_view bytes) {
  if (!bytes.empty() && echo_sends(door)) remote_send_unchecked(door, bytes);
}

// Writes text to standard output, through the whole output pipeline again
// (a repeat pattern's text re-enters the door text device this way).
void echo_write_through_device(Door& door, std::string_view text) { door_write(door, text); }

// ---- Local screen helpers ----

// The last row local output may use: 25, or 23 where the status line is over rows 24-25.
int echo_last_row(const Door& door) { return door.screen.output_bottom(); }

// Moves the cells right of the cursor one to the left; column 80 becomes a blank.
void echo_shift_left(TextScreen& s, uint8_t blank_attribute) {
  int row = s.cursor_row();
  for (int c = s.cursor_column(); c < TextScreen::kColumns; ++c) s.put(c, row, s.at(c + 1, row));
  s.put(TextScreen::kColumns, row, Cell{' ', blank_attribute});
}

// ---- AVATAR commands ----

using avatar::Command;

Command avatar_command_of(std::span<const uint8_t> cmd) { return static_cast<Command>(cmd[1]); }

// A scroll command's rectangle, cut to the screen (0 counts as 1); empty
// when inverted.
struct ScrollArea {
  int lines, top, left, bottom, right;
  bool empty() const { return left > right || top > bottom; }
  int height() const { return bottom - top + 1; }
};

ScrollArea avatar_scroll_bounds(const Door& door, std::span<const uint8_t> cmd) {
  const int last_row = echo_last_row(door);
  auto fix = [](int v, int most) { return std::min(std::max(v, 1), most); };
  return ScrollArea{cmd[2], fix(cmd[3], last_row), fix(cmd[4], TextScreen::kColumns),
                    fix(cmd[5], last_row), fix(cmd[6], TextScreen::kColumns)};
}

// Scrolls the area's rectangle its number of lines; 0 lines clears it.
void avatar_scroll_area(Door& door, const ScrollArea& a, bool up) {
  // An inverted rectangle is no area at all; the console would otherwise
  // keep its old window and scroll that instead.
  if (a.empty()) return;
  TextScreen& s = door.screen;
  const int wl = s.window_left(), wt = s.window_top(), wr = s.window_right(),
            wb = s.window_bottom();
  const int column = s.cursor_column(), row = s.cursor_row();
  s.set_window(a.left, a.top, a.right, a.bottom);
  if (a.lines == 0) {
    s.clear();
  } else {
    // Beyond the area's height every further line changes nothing.
    for (int i = 0; i < std::min(a.lines, a.height()); ++i) {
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
  if (avatar_command_of(cmd) == Command::repeat_pattern) {
    const size_t n = cmd[2];
    std::string pattern(reinterpret_cast<const char*>(cmd.data()) + 3, n);
    // A pattern may hold a repeat of its own once; deeper ones are dropped, as
    // their output would grow without bound (or never end).
    if (e.repeat_depth >= kRepeatNesting) return false;
    ++e.repeat_depth;
    const platform::ScopeExit leave([&e] { --e.repeat_depth; });
    for (int i = 0; i < cmd[3 + n]; ++i) echo_write_through_device(door, pattern);
    return false;
  }
  e.avatar_insert_mode = false;
  switch (avatar_command_of(cmd)) {
    case Command::set_attribute:
      echo_set_attribute(door, cmd[2] & 0x7F);
      break;
    case Command::blink_on:
      echo_set_attribute(door, s.attribute | 0x80);
      break;
    case Command::cursor_up:
      avatar_step(s, 0, -1);
      break;
    case Command::cursor_down:
      avatar_step(s, 0, 1);
      break;
    case Command::cursor_left:
      avatar_step(s, -1, 0);
      break;
    case Command::cursor_right:
      avatar_step(s, 1, 0);
      break;
    case Command::clear_to_eol:
      s.clear_to_eol();
      break;
    case Command::goto_xy:
      s.goto_xy(cmd[3], cmd[2]);
      door.term.wrap_in_doubt = false;
      break;
    case Command::insert_mode:
      e.avatar_insert_mode = true;
      break;
    case Command::scroll_up:
      avatar_scroll_area(door, avatar_scroll_bounds(door, cmd), true);
      break;
    case Command::scroll_down:
      avatar_scroll_area(door, avatar_scroll_bounds(door, cmd), false);
      break;
    case Command::clear_area:
      avatar_fill_area(door, cmd[2] & 0x7F, ' ', cmd[3], cmd[4]);
      break;
    case Command::fill_area:
      avatar_fill_area(door, cmd[2], cmd[3], cmd[4], cmd[5]);
      break;
    case Command::delete_char:
      echo_shift_left(s, door.term.sent_attribute);
      break;
    case Command::repeat_pattern:
      break;
  }
  return true;
}

// Whether copies of the byte put glyphs on the caller's screen: those that
// only move, ring, clear or open a sequence need no insert mode taken off
// around them (and a sequence they open must reach the caller unbroken).
bool repeat_writes_glyphs(uint8_t ch) {
  switch (ch) {
    case 0:
    case 7:
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
    case 27:
      return false;
    default:
      return true;
  }
}

// What a command did, for a caller whose terminal does not speak AVATAR.
// An ANSI caller gets the local screen's result in ANSI, by its own line and
// character operations where it has them; a plain one only repeated text and
// the form feed.
void avatar_show_to_other_caller(Door& door, std::span<const uint8_t> cmd, uint8_t sent_before,
                                 bool insert_before) {
  TextScreen& s = door.screen;
  if (cmd[0] == avatar::kRepeat) {
    // The repeat writes over the line, also in insert mode.
    const bool insert = door.echo.avatar_insert_mode && repeat_writes_glyphs(cmd[1]);
    if (insert) send_insert_mode(door, false);
    std::array<char, 255> run;
    std::fill_n(run.begin(), cmd[2], static_cast<char>(cmd[1]));
    remote_send_string(door, std::string_view(run.data(), cmd[2]));
    if (insert) send_insert_mode(door, true);
    return;
  }
  door.term.sent_attribute = sent_before;  // what the caller's terminal still has
  if (insert_before && !door.echo.avatar_insert_mode) send_insert_mode(door, false);
  if (cmd[0] == avatar::kClearScreen) {
    send_screen_clear(door);
    return;
  }
  const int column = s.cursor_column(), row = s.cursor_row(), last = echo_last_row(door);
  auto area = [&](int rows, int columns) {
    send_local_area(door, column, row, std::min(column + columns - 1, TextScreen::kColumns),
                    std::min(row + rows - 1, last));
  };
  auto scroll = [&](bool up) {
    const ScrollArea a = avatar_scroll_bounds(door, cmd);
    if (a.empty()) return;
    const int lines = a.lines == 0 ? a.height() : std::min(a.lines, a.height());
    if (a.left == 1 && a.right == TextScreen::kColumns)
      send_scroll_lines(door, a.top, a.bottom, lines, up);
    else
      send_local_area(door, a.left, a.top, a.right, a.bottom);
  };
  switch (avatar_command_of(cmd)) {
    case Command::set_attribute:
    case Command::blink_on:
      send_attribute(door);
      break;
    case Command::cursor_up:
    case Command::cursor_down:
    case Command::cursor_left:
    case Command::cursor_right:
    case Command::goto_xy:
      send_local_cursor(door);
      break;
    case Command::clear_to_eol:
      send_clear_to_eol(door);
      break;
    case Command::insert_mode:
      send_insert_mode(door, true);
      break;
    case Command::scroll_up:
      scroll(true);
      break;
    case Command::scroll_down:
      scroll(false);
      break;
    case Command::clear_area:
      area(cmd[3], cmd[4]);
      break;
    case Command::fill_area:
      area(cmd[4], cmd[5]);
      break;
    case Command::delete_char:
      send_delete_char(door);
      break;
    case Command::repeat_pattern:
      break;
  }
}

// A repeated character on the local screen as the caller's terminal takes the
// copies it acts on (a repeated ESC starts a sequence, TAB tabs, NUL is
// nothing); the repeat writes over the line, also in insert mode.
void avatar_echo_repeat(Door& door, uint8_t ch, int count) {
  std::array<char, 255> run;
  std::fill_n(run.begin(), count, static_cast<char>(ch));
  const bool insert = door.echo.avatar_insert_mode;
  door.echo.avatar_insert_mode = false;
  local_echo_run(door, std::string_view(run.data(), static_cast<size_t>(count)));
  door.echo.avatar_insert_mode = insert;
}

// The same for an xterm-like caller, the copies sent and shown in turn.
void avatar_repeat_to_xterm(Door& door, uint8_t ch, int count) {
  const bool send = echo_sends(door);
  std::array<char, 255> run;
  std::fill_n(run.begin(), count, static_cast<char>(ch));
  const bool insert = door.echo.avatar_insert_mode;
  const bool wrap = insert && send && repeat_writes_glyphs(ch);
  if (wrap) send_insert_mode(door, false);
  door.echo.avatar_insert_mode = false;
  echo_send_xterm(door, std::string_view(run.data(), static_cast<size_t>(count)), send);
  door.echo.avatar_insert_mode = insert;
  if (wrap) send_insert_mode(door, true);
}

// Carries out a complete AVATAR command locally and passes it on to the caller.
void avatar_run_command(Door& door, std::span<const uint8_t> cmd) {
  TextScreen& s = door.screen;
  const uint8_t sent_before = door.term.sent_attribute;
  const bool insert_before = door.echo.avatar_insert_mode;
  const bool avatar_caller = door.call.avatar_mode;
  bool forward = true;
  switch (cmd[0]) {
    case avatar::kClearScreen:
      door.echo.avatar_insert_mode = false;
      if (avatar_caller) {
        // Colour 3 on the caller's terminal too, before the clear itself goes on.
        const char colour_3[] = {static_cast<char>(avatar::kLead),
                                 static_cast<char>(Command::set_attribute), 3};
        echo_send_to_caller(door, std::string_view(colour_3, sizeof colour_3));
      }
      echo_set_attribute(door, 3);
      s.clear();
      break;
    case avatar::kRepeat:
      if (!avatar_caller && xterm_caller(door)) {
        avatar_repeat_to_xterm(door, cmd[1], cmd[2]);
        return;
      }
      avatar_echo_repeat(door, cmd[1], cmd[2]);
      break;
    default:
      forward = avatar_run_control(door, cmd);
  }
  if (!forward) return;
  if (avatar_caller)
    echo_send_to_caller(door,
                        std::string_view(reinterpret_cast<const char*>(cmd.data()), cmd.size()));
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
    case avatar::kClearScreen:
      avatar_append(p, byte);
      return AvatarPhase::complete;
    case avatar::kLead:
      avatar_append(p, byte);
      return AvatarPhase::command;
    case avatar::kRepeat:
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
  if (static_cast<Command>(byte) == Command::repeat_pattern) return AvatarPhase::pattern_length;
  const int length = avatar::command_length(byte);
  if (length == 0) {
    out.push_back(static_cast<char>(p.bytes[0]));
    out.push_back(static_cast<char>(byte));
    p.length = 0;
    return AvatarPhase::idle;
  }
  if (length == 2) return AvatarPhase::complete;
  p.needed = static_cast<uint16_t>(length);
  return AvatarPhase::collect;
}

// After 22, 25: the pattern length; the count byte follows the pattern.
AvatarPhase avatar_pattern_length(AvatarPending& p, uint8_t byte, std::string&) {
  avatar_append(p, byte);
  p.needed = static_cast<uint16_t>(avatar::repeat_pattern_length(byte));
  return AvatarPhase::collect;
}

AvatarPhase avatar_collect(AvatarPending& p, uint8_t byte, std::string&) {
  avatar_append(p, byte);
  return p.length >= p.needed ? AvatarPhase::complete : AvatarPhase::collect;
}

}  // namespace FILE_LOCAL
}  // namespace

bool avatar_filter_idle(const Door& door) { return door.echo.avatar_phase == AvatarPhase::idle; }

AvatarCommandAt avatar_command_at(const Door& door, std::string_view bytes) {
  if (door.echo.avatar_phase != AvatarPhase::idle || bytes.empty()) return {};
  AvatarCommandAt at;
  switch (static_cast<uint8_t>(bytes[0])) {
    case avatar::kClearScreen:
      at.length = 1;
      break;
    case avatar::kRepeat:
      at.length = 3;
      at.as_is = door.call.avatar_mode;
      break;
    case avatar::kLead:
      if (bytes.size() < 2) return {};
      if (static_cast<FILE_LOCAL::Command>(bytes[1]) != FILE_LOCAL::Command::repeat_pattern) {
        at.length = static_cast<size_t>(avatar::command_length(static_cast<uint8_t>(bytes[1])));
        at.as_is = door.call.avatar_mode;
      } else if (bytes.size() >= 3) {
        at.length =
            static_cast<size_t>(avatar::repeat_pattern_length(static_cast<uint8_t>(bytes[2])));
      }
      break;
    default:
      return {};
  }
  if (bytes.size() < at.length) return {};
  return at;
}

void avatar_run_whole(Door& door, std::string_view command, bool send) {
  const int8_t outer = door.echo.block_send;
  door.echo.block_send = send ? 1 : 0;
  platform::ScopeExit restore([&door, outer] { door.echo.block_send = outer; });
  FILE_LOCAL::avatar_run_command(
      door,
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(command.data()), command.size()));
}

std::string avatar_filter(Door& door, uint8_t byte) {
  EchoState& e = door.echo;
  AvatarPending& p = e.avatar_pending;
  std::string out;
  switch (e.avatar_phase) {
    case AvatarPhase::idle:
      e.avatar_phase = FILE_LOCAL::avatar_idle(p, byte, out);
      break;
    case AvatarPhase::command:
      e.avatar_phase = FILE_LOCAL::avatar_command(p, byte, out);
      break;
    case AvatarPhase::pattern_length:
      e.avatar_phase = FILE_LOCAL::avatar_pattern_length(p, byte, out);
      break;
    case AvatarPhase::collect:
    case AvatarPhase::complete:
      e.avatar_phase = FILE_LOCAL::avatar_collect(p, byte, out);
      break;
  }
  if (e.avatar_phase == AvatarPhase::complete) {
    // Empty the collector before running the command: a repeat pattern
    // writes through the pipeline, and so through this filter, again.
    const AvatarPending command = p;
    p.length = 0;
    p.needed = 0;
    e.avatar_phase = AvatarPhase::idle;
    FILE_LOCAL::avatar_run_command(door,
                                   std::span<const uint8_t>(command.bytes.data(), command.length));
  }
  return out;
}

}  // namespace term

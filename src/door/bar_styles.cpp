#include "door/bar_styles.h"

#include <algorithm>
#include <string>

#include "ansi/ansi_replay.h"
#include "door.h"
#include "door/menu_door_state.h"
#include "term/fossil.h"
#include "term/idle_wait.h"
#include "term/keys.h"
#include "term/std_output.h"
#include "term/terminal.h"

namespace door {
namespace {
namespace FILE_LOCAL {

BarStyleState& bars(Door& door) { return door.menu->bars; }

uint8_t low_byte(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }

// A place from the record as goto_xy takes it; goto_xy keeps it on the screen.
uint8_t place(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

void go(Door& door, int column, int row) { term::goto_xy(door, place(column), place(row)); }

// Waits ms on the Waiter; a key from either keyboard ends the wait at once.
// The key poll runs on every wake, so the call watch and hot keys go on.
void wait_frame(Door& door, int ms) {
  platform::Clock& clock = *door.dev.clock;
  const uint64_t deadline = clock.monotonic_ms() + static_cast<uint64_t>(std::max(ms, 0));
  for (;;) {
    if (term::poll_input(door)) return;
    const uint64_t now = clock.monotonic_ms();
    if (now >= deadline) return;
    if (!term::input_pending(door)) term::idle_wait(door, static_cast<int>(deadline - now));
  }
}

// A line slower than the animation would take frame after frame into its
// queues, and a key's answer would wait behind them all: while more than the
// last frame's bytes still wait to go out, a frame's time passes with nothing
// drawn and the animation holds its place, as behind the driver's small buffer.
bool line_behind(Door& door) { return term::output_queued(door) > bars(door).frame_bytes; }

// Notes what the frame drawn since the line's count stood at `before` sent.
void frame_drawn(Door& door, uint64_t before) { bars(door).frame_bytes = door.link.sent - before; }

// How every frame routine ends: the key that is waiting, if any.
FrameKey frame_key(Door& door) {
  FrameKey key;
  if (term::poll_input(door)) {
    key.key_char = term::read_key(door);
    if (key.key_char == 0) key.extended_code = term::read_key(door);
  }
  return key;
}

// Styles 1 and 2 have nothing to animate in a menu without a visible entry;
// a plain frame keeps the keys coming without a busy loop.
FrameKey empty_frame(Door& door) {
  wait_frame(door, kPulseFrameMs);
  return frame_key(door);
}

constexpr uint8_t kWaveShade[5] = {8, 7, 15, 7, 8};

}  // namespace FILE_LOCAL
}  // namespace

void load_bar_style(Door& door) {
  BarStyleState& b = FILE_LOCAL::bars(door);
  b.settings = AnimationRecord{};
  auto opened = door.fs.open(door.menu->home_directory + kAnimationFile, platform::Access::read,
                             platform::Share::deny_write);
  if (!opened) {
    b.settings.set_bar_style(1);
    return;
  }
  // A short tail of the file is no record.
  AnimationRecord record;
  while (opened.file.read(record.bytes.data(), AnimationRecord::kSize) ==
         static_cast<long>(AnimationRecord::kSize)) {
    b.settings = record;
    if (record.menu_name() == door.menu->model.menu_name) break;
  }
}

void start_bar_style(Door& door) {
  BarStyleState& b = FILE_LOCAL::bars(door);
  b.line_index = 1;
  b.position = b.settings.end_column();
  b.scrolled = 0;
  if (b.style() != 3) return;
  b.frame_foreground = 15;
  b.frame_background = 0;
  b.last_drawn = 0;
  b.animation.close();
  const std::string name = b.settings.animation_file();
  if (name.empty()) return;
  auto opened = door.fs.open(name, platform::Access::read, platform::Share::compat);
  if (!opened)
    opened = door.fs.open(door.menu->home_directory + name, platform::Access::read,
                          platform::Share::compat);
  if (opened) b.animation = std::move(opened.file);
}

bool bar_animated(const Door& door) {
  return door.menu->model.is_animated() && door.menu->bars.style() <= 3;
}

bool still_bar(const Door& door) {
  return !bar_animated(door) || door.menu->bars.style() == 0 || door.menu->bars.style() == 3;
}

void reset_wave(Door& door) {
  FILE_LOCAL::bars(door).wave_position = 1;
  FILE_LOCAL::bars(door).wave_left = false;
}

void close_bar_style(Door& door) { FILE_LOCAL::bars(door).animation.close(); }

std::string marquee_line(Door& door) {
  BarStyleState& b = FILE_LOCAL::bars(door);
  if (b.line_index < 1 || b.line_index > AnimationRecord::kTextLines ||
      b.settings.text_line(b.line_index).empty())
    b.line_index = 1;
  return b.settings.text_line(b.line_index) + " ";
}

FrameKey marquee_frame(Door& door, std::string_view text) {
  BarStyleState& b = FILE_LOCAL::bars(door);
  const int left = b.settings.start_column(), right = b.settings.end_column();
  const int row = FILE_LOCAL::low_byte(static_cast<uint16_t>(b.settings.row()));
  term::set_background(door, FILE_LOCAL::low_byte(b.settings.background()));
  term::set_foreground(door, FILE_LOCAL::low_byte(b.settings.foreground()));
  // Keys typed while the loop was busy are not for the moving text.
  term::flush_input(door);
  std::string_view shown = " ";
  while (!shown.empty() && !term::poll_input(door)) {
    if (FILE_LOCAL::line_behind(door)) {
      FILE_LOCAL::wait_frame(door, kMarqueeFrameMs);
      continue;
    }
    const uint64_t before = door.link.sent;
    if (b.position > left) {
      shown = text.substr(0, static_cast<size_t>(std::max(right - b.position + 1, 0)));
    } else {
      ++b.scrolled;
      const size_t gone = std::min(static_cast<size_t>(b.scrolled - 1), text.size());
      shown = text.substr(gone, static_cast<size_t>(std::max(right - left + 1, 0)));
      b.position = left;
    }
    FILE_LOCAL::go(door, b.position, row);
    term::std_write(door, shown);
    FILE_LOCAL::go(door, right, row);
    FILE_LOCAL::frame_drawn(door, before);
    FILE_LOCAL::wait_frame(door, kMarqueeFrameMs);
    if (b.position > left) --b.position;
    if (shown.empty()) {
      ++b.line_index;
      b.position = right;
      b.scrolled = 0;
    }
  }
  return FILE_LOCAL::frame_key(door);
}

FrameKey wave_frame(Door& door, int column, int row, std::string_view label) {
  BarStyleState& b = FILE_LOCAL::bars(door);
  term::set_foreground(door, FILE_LOCAL::low_byte(b.settings.foreground()));
  term::set_background(door, FILE_LOCAL::low_byte(b.settings.background()));
  FILE_LOCAL::go(door, column, row);
  const std::string text = strip_pipe_codes(label);
  term::std_write(door, text);
  const int length = static_cast<int>(text.size());
  // A wrap keeps the wave; on a shorter label it comes back from the end.
  if (b.wave_position > length + 2) {
    b.wave_position = length + 2;
    b.wave_left = true;
  }
  b.wave_position = std::max(b.wave_position, 1);

  FrameKey key;
  for (bool read = false; !read;) {
    if (FILE_LOCAL::line_behind(door)) {
      FILE_LOCAL::wait_frame(door, kWaveFrameMs);
      if (term::poll_input(door)) {
        key = FILE_LOCAL::frame_key(door);
        read = true;
      }
      continue;
    }
    const uint64_t before = door.link.sent;
    // A box drawn by a nested handler (a time warning) leaves its own colours.
    term::set_background(door, FILE_LOCAL::low_byte(b.settings.background()));
    for (int i = 1; i <= 5; ++i) {
      const int p = b.wave_position - i + 1;
      if (p < 1 || p > length || text[p - 1] == ' ') continue;
      FILE_LOCAL::go(door, column + p - 1, row);
      term::set_foreground(door, FILE_LOCAL::kWaveShade[i - 1]);
      term::std_write(door, std::string_view(&text[p - 1], 1));
    }
    FILE_LOCAL::frame_drawn(door, before);
    // Past the label's end the wave still takes its time, so that its tail
    // lights the last characters as evenly as the rest.
    if (b.wave_position > length || text[b.wave_position - 1] != ' ')
      FILE_LOCAL::wait_frame(door, kWaveFrameMs);
    if (term::poll_input(door)) {
      key = FILE_LOCAL::frame_key(door);
      read = true;
    }
    if (b.wave_left && --b.wave_position == 0) {
      b.wave_left = false;
      b.wave_position = 1;
    }
    if (!b.wave_left) ++b.wave_position;
    if (b.wave_position == length + 3) {
      b.wave_position = length + 2;
      b.wave_left = true;
    }
  }
  term::set_background(door, 0);
  term::set_foreground(door, 15);
  return key;
}

FrameKey pulse_frame(Door& door, int column, int row, std::string_view label) {
  BarStyleState& b = FILE_LOCAL::bars(door);
  if (FILE_LOCAL::line_behind(door)) {
    FILE_LOCAL::wait_frame(door, kPulseFrameMs);
    return FILE_LOCAL::frame_key(door);
  }
  const uint64_t before = door.link.sent;
  const uint8_t background = FILE_LOCAL::low_byte(b.settings.background());
  term::set_background(door, background);
  switch (b.phase) {
    case 1:
    case 7:
      term::set_foreground(door, background);
      break;
    case 2:
    case 6:
      term::set_foreground(door, 8);
      break;
    case 3:
    case 5:
      term::set_foreground(door, 7);
      break;
    case 4:
      term::set_foreground(door, FILE_LOCAL::low_byte(b.settings.foreground()));
      break;
  }
  FILE_LOCAL::wait_frame(door, kPulseFrameMs);
  FILE_LOCAL::go(door, column, row);
  term::std_write(door, strip_pipe_codes(label));
  FILE_LOCAL::frame_drawn(door, before);
  b.phase = b.phase % 7 + 1;
  return FILE_LOCAL::frame_key(door);
}

FrameKey ansi_animation_frame(Door& door, int column, int row) {
  BarStyleState& b = FILE_LOCAL::bars(door);
  if (FILE_LOCAL::line_behind(door)) {
    FILE_LOCAL::wait_frame(door, kAnsiFrameMs);
    return FILE_LOCAL::frame_key(door);
  }
  const uint64_t before = door.link.sent;
  term::set_background(door, FILE_LOCAL::low_byte(b.frame_background));
  term::set_foreground(door, FILE_LOCAL::low_byte(b.frame_foreground));
  std::string line;
  if (b.animation.is_open() && !b.animation.read_line(line)) {
    static_cast<void>(b.animation.seek(0));  // a file that will not rewind shows nothing more
    if (!b.animation.read_line(line)) line.clear();
  }
  FILE_LOCAL::go(door, column, row);
  term::std_write(door, line);
  // The echo has shown the line as the caller's terminal did; the replay's
  // moves would take the local cursor a second time, and the move back below
  // is worked out from it for the caller.
  platform::TextScreen& s = door.screen;
  const int echo_column = s.cursor_column(), echo_row = s.cursor_row();
  const uint8_t echo_attribute = s.attribute;
  ansi::ansi_replay(door, line, b.frame_foreground, b.frame_background);
  s.set_cursor_absolute(echo_column, echo_row);
  s.attribute = echo_attribute;
  FILE_LOCAL::go(door, column, row);
  FILE_LOCAL::frame_drawn(door, before);
  FILE_LOCAL::wait_frame(door, kAnsiFrameMs);
  return FILE_LOCAL::frame_key(door);
}

void bar_style_frame(Door& door, MenuLoopState& state) {
  BarStyleState& b = FILE_LOCAL::bars(door);
  const MenuModel& model = door.menu->model;
  const int item = model.grid.item_at(state.current_column, state.current_row);
  FrameKey key;
  switch (b.style()) {
    case 0:
      key = marquee_frame(door, marquee_line(door));
      break;
    case 1:
    case 2:
      if (item == 0) {
        key = FILE_LOCAL::empty_frame(door);
      } else {
        const MenuItem& m = model.item(item);
        key = b.style() == 1 ? wave_frame(door, m.column, m.row, m.label)
                             : pulse_frame(door, m.column, m.row, m.label);
      }
      break;
    default:
      if (item != 0 && item != b.last_drawn) {
        draw_bar(door, model.item(item));
        b.last_drawn = item;
      }
      key = ansi_animation_frame(door, b.settings.start_column(),
                                 FILE_LOCAL::low_byte(static_cast<uint16_t>(b.settings.row())));
      break;
  }
  state.key_char = key.key_char;
  state.extended_code = key.extended_code;
}

}  // namespace door

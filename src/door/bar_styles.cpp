#include "door/bar_styles.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ansi/ansi_replay.h"
#include "door.h"
#include "door/menu_door_state.h"
#include "platform/control_chars.h"
#include "term/avatar_filter.h"
#include "term/fossil.h"
#include "term/idle_wait.h"
#include "term/keys.h"
#include "term/std_output.h"
#include "term/terminal.h"
#include "term/text_codes.h"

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

// Looks further apart than this belong to different runs of frames: the loop
// did something else in between, and a drain timed across it means nothing.
constexpr uint64_t kPaceChainMs = 250;
// A slow line gets a frame about this much of its time at once: what a key's
// answer may have to wait behind.
constexpr int kPieceMs = 100;
constexpr size_t kSmallestPiece = 8;
// Shortest sleep while a slow line takes the last piece.
constexpr int kRoomLookMs = 10;

// A told speed below a fast line's: frames and pieces go as the modem takes
// them, by time, whatever the queue shows (it may sit beyond a fast hop).
constexpr uint32_t kByTimeBelowBps = term::kFastLineBps / 10;
bool by_time(const LinePace& p) { return p.told && p.bytes_per_second < kByTimeBelowBps; }

// Adds what was sent since last counted, as gone at `at`, to the modem's time
// at a told speed. Bytes sent earlier than `at` are only counted late: the
// pace comes out slower, never faster, than the modem's.
void count_on_wire(Door& door, uint64_t at) {
  LinePace& p = bars(door).pace;
  if (!by_time(p) || door.link.sent == p.wire_sent) return;
  const double bytes = static_cast<double>(door.link.sent - p.wire_sent);
  p.wire_ms = std::max(p.wire_ms, static_cast<double>(at)) + bytes * 1000.0 / p.bytes_per_second;
  p.wire_sent = door.link.sent;
}

// The bytes the modem has still to take, at a told speed.
size_t on_wire(Door& door, uint64_t now) {
  const LinePace& p = bars(door).pace;
  const double left = p.wire_ms - static_cast<double>(now);
  if (!by_time(p) || left <= 0) return 0;
  return static_cast<size_t>(std::ceil(left * p.bytes_per_second / 1000.0));
}

// A held frame's wait: its time, or less where the modem is due to have
// taken the last frame sooner.
int hold_ms(Door& door, int frame_ms) {
  const LinePace& p = bars(door).pace;
  if (!by_time(p)) return frame_ms;
  const double left = p.wire_ms - static_cast<double>(door.dev.clock->monotonic_ms());
  // Taken by the modem, still in the port's own queue: look now and then.
  if (left <= 0) return std::min(kRoomLookMs, frame_ms);
  return std::clamp(static_cast<int>(std::ceil(left)), 1, frame_ms);
}

// What the line still holds. Each look also times the line: the bytes sent
// since it was last seen empty, over the time until it is seen empty again.
// Only a drain the line was busy for times it: a later look found it still
// holding bytes it had by the look before (or right after it, see
// sent_at_look). Any other drain shows only that the line is at least that
// fast.
size_t look(Door& door) {
  LinePace& p = bars(door).pace;
  const uint64_t now = door.dev.clock->monotonic_ms(), sent = door.link.sent;
  // A port that knows its speed is taken at its word.
  if (!p.asked_speed) {
    p.asked_speed = true;
    const uint32_t told = term::line_bytes_per_second(door);
    p.told = told > 0;
    if (p.told) p.bytes_per_second = told;
    p.wire_ms = static_cast<double>(now);
    p.wire_sent = sent;
  }
  count_on_wire(door, now);
  const size_t queued = std::max(term::output_queued(door), on_wire(door, now));
  const bool chained = p.looked && now - p.look_ms <= kPaceChainMs;
  const bool held_on = chained && now > p.look_ms && queued > sent - p.look_sent;
  p.looked = true;
  p.look_ms = now;
  p.look_sent = sent;
  if (!chained) {
    p.seen_empty = false;
    p.busy = false;
  }
  if (queued != 0) {
    if (held_on) p.busy = true;
    return queued;
  }
  if (p.seen_empty && sent > p.empty_sent && now > p.empty_ms && !p.told) {
    const double carried =
        static_cast<double>(sent - p.empty_sent) * 1000.0 / static_cast<double>(now - p.empty_ms);
    if (p.busy)
      p.bytes_per_second = p.bytes_per_second == 0 ? carried : (p.bytes_per_second + carried) / 2;
    else if (p.bytes_per_second != 0)
      p.bytes_per_second = std::max(p.bytes_per_second, carried);
    p.timing = false;  // timed, or it kept up after all
  }
  p.seen_empty = true;
  p.empty_ms = now;
  p.empty_sent = sent;
  p.busy = false;
  return 0;
}

// What was sent since the last look went out right after it: the line has
// had it as long as if it had come before the look.
void sent_at_look(Door& door) {
  LinePace& p = bars(door).pace;
  count_on_wire(door, p.look_ms);
  p.look_sent = door.link.sent;
}

// A line that has fallen behind the animation and shown how fast it drains.
bool slow_line(Door& door) { return bars(door).pace.bytes_per_second > 0; }

// What a slow line carries in kPieceMs.
size_t piece_bytes(Door& door) {
  const double piece = bars(door).pace.bytes_per_second * kPieceMs / 1000;
  return std::max(kSmallestPiece, static_cast<size_t>(piece));
}

// A frame of the wave, the pulse or the scrolling text that alone would hold
// a slow line for longer than a piece.
bool large_frame(Door& door) {
  return slow_line(door) && bars(door).last_frame_bytes > piece_bytes(door);
}

// A line slower than the animation would take frame after frame into its
// queues, and a key's answer would wait behind them all: while more than the
// last frame's bytes still wait to go out (besides what was sent since, the
// start of this frame among it), a frame's time passes with nothing drawn and
// the animation holds its place, as behind the driver's small buffer. A line
// not yet timed is then let empty, so that the next drain times it.
bool line_behind(Door& door) {
  BarStyleState& b = bars(door);
  const size_t queued = look(door);
  if (queued == 0) return false;
  if (by_time(b.pace) || (b.pace.timing && !slow_line(door))) return true;
  const bool behind = queued > b.frame_bytes + (door.link.sent - b.frame_end);
  if (behind && !slow_line(door)) b.pace.timing = true;
  return behind;
}

// Notes what the frame drawn since the line's count stood at `before` sent;
// at_look: it was drawn right after the look at the line. Frames drawn one
// after the other without a wait (the wave over blanks) count as one: the
// line has had no time to take the first.
void frame_drawn(Door& door, uint64_t before, bool at_look = true) {
  BarStyleState& b = bars(door);
  if (at_look) sent_at_look(door);
  const uint64_t now = door.dev.clock->monotonic_ms();
  const bool burst = b.frame_end == before && b.frame_end_ms == now;
  b.last_frame_bytes = door.link.sent - before;
  b.frame_bytes = (burst ? b.frame_bytes : 0) + b.last_frame_bytes;
  b.frame_end = door.link.sent;
  b.frame_end_ms = now;
}

// The door's output stands between sequences: a cut here leaves the caller's
// terminal reading the next bytes afresh.
bool between_sequences(const Door& door) {
  return door.echo.ansi.parser.state == platform::AnsiState::ground &&
         term::avatar_filter_idle(door) && term::text_codes_idle(door);
}

// Half-open byte ranges of a text that the caller's terminal must get whole.
using Spans = std::vector<std::pair<size_t, size_t>>;

// The tunes of an animation line (ESC [ M, F or B, the notes, character 14):
// a music terminal would take whatever follows a cut one as notes.
Spans tunes(std::string_view line) {
  Spans out;
  for (size_t at = line.find("\x1b["); at != std::string_view::npos;
       at = line.find("\x1b[", at + 1)) {
    if (at + 3 >= line.size() || (line[at + 2] != 'M' && line[at + 2] != 'm')) continue;
    const char kind = line[at + 3];
    if (kind != 'F' && kind != 'f' && kind != 'B' && kind != 'b') continue;
    const size_t close = line.find(static_cast<char>(ctl::kCtrlN), at + 4);
    if (close == std::string_view::npos) break;
    out.emplace_back(at, close + 1);
  }
  return out;
}

// Hands one frame to the line. On a slow line the frame goes a piece at a
// time, each once the line has taken the last, and a key stops the frame
// between pieces, so that its answer waits for one piece at most instead of a
// whole frame. On a line that keeps up the frame goes whole, as it always did.
class FramePacer {
 public:
  FramePacer(Door& door, bool paced) : door_(door), paced_(paced), piece_(piece_bytes(door)) {}

  bool paced() const { return paced_; }
  // The next room() looks at the line again (after a wait within the frame).
  void look_again() { started_ = false; }
  // A key came before the frame was all sent: the rest of it is not.
  bool cut() const { return cut_; }
  // Whether the frame is not drawn now: a frame that goes whole waits while
  // the line is behind, one in pieces once a key comes before its first.
  bool held() { return paced_ ? !room() : line_behind(door_); }

  // Whether the next part of the frame may go: at once when the frame goes
  // whole; otherwise once the line has room for it, and never again once a
  // key is waiting.
  bool room() {
    if (cut_) return false;
    if (!paced_) return true;
    for (;;) {
      if (term::poll_input(door_)) {
        cut_ = true;
        return false;
      }
      if (started_ && door_.link.sent - piece_start_ < piece_) return true;
      if (started_) sent_at_look(door_);
      term::push_output(door_);
      if (look(door_) == 0) {
        started_ = true;
        piece_start_ = door_.link.sent;
        return true;
      }
      wait_frame(door_, room_wait_ms());
    }
  }

  // Writes text as far as room() lets it, cut only between sequences and
  // outside `whole`; returns how much of it went.
  size_t write(std::string_view text, const Spans& whole = {}) {
    size_t at = 0;
    const size_t n = text.size();
    while (at < n && room()) {
      size_t end = n;
      if (paced_) {
        const size_t used = door_.link.sent - piece_start_;
        end = std::min(n, at + std::max<size_t>(used < piece_ ? piece_ - used : 0, 1));
      }
      term::std_write(door_, text.substr(at, end - at));
      at = end;
      while (at < n) {
        const auto span = std::find_if(whole.begin(), whole.end(), [at](const auto& s) {
          return s.first < at && at < s.second;
        });
        if (span != whole.end()) {
          term::std_write(door_, text.substr(at, span->second - at));
          at = span->second;
        } else if (!between_sequences(door_)) {
          term::std_write(door_, text.substr(at++, 1));
        } else {
          break;
        }
      }
    }
    return at;
  }

 private:
  // Until about when the line should have taken what it holds, half of it
  // at a time, so that a pace timed too low is not kept by looking late.
  int room_wait_ms() const {
    const LinePace& p = bars(door_).pace;
    if (by_time(p)) return hold_ms(door_, kPieceMs);
    if (!p.seen_empty || p.bytes_per_second <= 0) return kRoomLookMs;
    const double due =
        static_cast<double>(p.empty_ms) +
        static_cast<double>(door_.link.sent - p.empty_sent) * 1000.0 / p.bytes_per_second;
    const double now = static_cast<double>(door_.dev.clock->monotonic_ms());
    return std::clamp(static_cast<int>(std::abs(due - now) / 2), kRoomLookMs, kPieceMs);
  }

  Door& door_;
  bool paced_;
  size_t piece_;
  bool started_ = false;
  uint64_t piece_start_ = 0;  // door.link.sent when the line last had room
  bool cut_ = false;
};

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
    FILE_LOCAL::FramePacer pacer(door, FILE_LOCAL::large_frame(door));
    if (!pacer.paced() && FILE_LOCAL::line_behind(door)) {
      FILE_LOCAL::wait_frame(door, FILE_LOCAL::hold_ms(door, kMarqueeFrameMs));
      continue;
    }
    if (!pacer.room()) break;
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
    pacer.write(shown);
    FILE_LOCAL::go(door, right, row);
    if (pacer.cut()) break;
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
  // The label drawn here belongs to the first frame.
  uint64_t frame_start = door.link.sent;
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
    FILE_LOCAL::FramePacer pacer(door, FILE_LOCAL::large_frame(door));
    if (!pacer.paced() && FILE_LOCAL::line_behind(door)) {
      FILE_LOCAL::wait_frame(door, FILE_LOCAL::hold_ms(door, kWaveFrameMs));
      frame_start = door.link.sent;
      if (term::poll_input(door)) {
        key = FILE_LOCAL::frame_key(door);
        read = true;
      }
      continue;
    }
    const uint64_t before = frame_start;
    if (pacer.room()) {
      // A box drawn by a nested handler (a time warning) leaves its own colours.
      term::set_background(door, FILE_LOCAL::low_byte(b.settings.background()));
    }
    for (int i = 1; i <= 5; ++i) {
      const int p = b.wave_position - i + 1;
      if (p < 1 || p > length || text[p - 1] == ' ') continue;
      if (!pacer.room()) break;
      FILE_LOCAL::go(door, column + p - 1, row);
      term::set_foreground(door, FILE_LOCAL::kWaveShade[i - 1]);
      term::std_write(door, std::string_view(&text[p - 1], 1));
    }
    if (pacer.cut()) {
      key = FILE_LOCAL::frame_key(door);
      break;
    }
    FILE_LOCAL::frame_drawn(door, before);
    frame_start = door.link.sent;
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
  FILE_LOCAL::FramePacer pacer(door, FILE_LOCAL::large_frame(door));
  if (pacer.held()) {
    FILE_LOCAL::wait_frame(door, FILE_LOCAL::hold_ms(door, kPulseFrameMs));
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
  pacer.look_again();
  if (pacer.room()) FILE_LOCAL::go(door, column, row);
  pacer.write(strip_pipe_codes(label));
  if (pacer.cut()) return FILE_LOCAL::frame_key(door);
  FILE_LOCAL::frame_drawn(door, before, pacer.paced());
  b.phase = b.phase % 7 + 1;
  return FILE_LOCAL::frame_key(door);
}

FrameKey ansi_animation_frame(Door& door, int column, int row) {
  BarStyleState& b = FILE_LOCAL::bars(door);
  // Every frame goes in pieces on a slow line: a line of the file may be
  // longer than anything the other styles draw.
  FILE_LOCAL::FramePacer pacer(door, FILE_LOCAL::slow_line(door));
  if (pacer.held()) {
    FILE_LOCAL::wait_frame(door, FILE_LOCAL::hold_ms(door, kAnsiFrameMs));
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
  // A key may leave the caller with the start of the line only; the replay
  // then carries out that part alone, so that both screens, and the colours
  // the next line starts in, are those of what the caller got.
  const size_t sent =
      pacer.write(line, pacer.paced() ? FILE_LOCAL::tunes(line) : FILE_LOCAL::Spans{});
  // The echo has shown the line as the caller's terminal did; the replay's
  // moves would take the local cursor a second time, and the move back below
  // is worked out from it for the caller.
  platform::TextScreen& s = door.screen;
  const int echo_column = s.cursor_column(), echo_row = s.cursor_row();
  const uint8_t echo_attribute = s.attribute;
  ansi::ansi_replay(door, std::string_view(line).substr(0, sent), b.frame_foreground,
                    b.frame_background);
  s.set_cursor_absolute(echo_column, echo_row);
  s.attribute = echo_attribute;
  FILE_LOCAL::go(door, column, row);
  if (!pacer.cut()) FILE_LOCAL::frame_drawn(door, before);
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

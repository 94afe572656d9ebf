#include "term/local_echo.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "door.h"
#include "platform/ansi_parser.h"
#include "platform/control_chars.h"
#include "term/fossil.h"
#include "term/terminal.h"

namespace term {

namespace {
namespace FILE_LOCAL {

using platform::AnsiParser;
using platform::AnsiSequence;
using platform::AnsiState;
using platform::Cell;
using platform::TextScreen;

// The colour rule of set_foreground: bits 4-7 of the value mean blink.
constexpr uint8_t with_foreground(uint8_t attribute, uint8_t colour) {
  uint8_t fg = (colour & 0xF0) ? static_cast<uint8_t>((colour & 0x0F) | 0x80) : colour;
  return static_cast<uint8_t>((attribute & 0x70) | fg);
}

// The colour rule of set_background.
constexpr uint8_t with_background(uint8_t attribute, uint8_t colour) {
  return static_cast<uint8_t>((attribute & 0x8F) | ((colour & 7) << 4));
}

// Moves the cells from the cursor to column 79 one to the right; column 80 is lost.
void echo_shift_right(TextScreen& s) {
  int row = s.cursor_row();
  for (int c = TextScreen::kColumns - 1; c >= s.cursor_column(); --c)
    s.put(c + 1, row, s.at(c, row));
}

}  // namespace FILE_LOCAL
}  // namespace

// Sets the local colour and notes that the caller's terminal has it too.
void echo_set_attribute(Door& door, uint8_t attribute) {
  door.screen.attribute = attribute;
  door.term.sent_attribute = attribute;
}

// Shows a byte as the console does; in insert mode the line makes room first.
void echo_put(Door& door, uint8_t byte, bool insert) {
  platform::TextScreen& s = door.screen;
  const bool moves_only = byte == ctl::kBell || byte == ctl::kBackspace || byte == ctl::kLineFeed ||
                          byte == ctl::kEnter;
  if (insert && !moves_only) FILE_LOCAL::echo_shift_right(s);
  if (!moves_only) {
    door.term.wrap_in_doubt = s.cursor_column() == platform::TextScreen::kColumns;
    if (byte != 0 && s.autowrap && s.cursor_column() == s.window_right())
      door.echo.glyph_wrapped = true;
  }
  s.write_char(byte);
}

bool xterm_caller(Door& door) {
  return door.dev.link && !door.call.avatar_mode && door.dev.link->speaks_utf8();
}

namespace {
namespace FILE_LOCAL {

// ---- ANSI echo: the meaning of what the grammar cuts out ----

// TAB: to the next tab stop (every eighth column), at most the window's edge.
void echo_tab(TextScreen& s) {
  const int width = s.window_right() - s.window_left() + 1;
  s.goto_xy(std::min((s.where_x() - 1) / 8 * 8 + 9, width), s.where_y());
}

// Blanks columns from..to of a window row in the current colour.
void echo_blank(TextScreen& s, int row, int from, int to) {
  for (int c = from; c <= to; ++c)
    s.put(s.window_left() + c - 1, s.window_top() + row - 1, Cell{' ', s.attribute});
}

// ESC [ n @ and ESC [ n P, as the caller's terminal does them: the rest of
// the line moves right (what passes the window's edge is lost) or left, the
// cells opened are blanks in the current colours, and the cursor stays.
void ansi_shift_chars(TextScreen& s, int n, bool insert) {
  const int row = s.cursor_row(), from = s.cursor_column(), right = s.window_right();
  if (from < s.window_left() || from > right || row < s.window_top() || row > s.window_bottom())
    return;
  n = std::min(n, right - from + 1);
  const Cell blank{' ', s.attribute};
  if (insert) {
    for (int c = right; c >= from + n; --c) s.put(c, row, s.at(c - n, row));
    for (int c = from; c < from + n; ++c) s.put(c, row, blank);
  } else {
    for (int c = from; c <= right - n; ++c) s.put(c, row, s.at(c + n, row));
    for (int c = right - n + 1; c <= right; ++c) s.put(c, row, blank);
  }
}

// ESC [ J: 0 from the cursor to the end, 1 from the start to the cursor,
// 2 all and home (as BBS terminals do); other values nothing.
void ansi_erase_display(TextScreen& s, int mode) {
  const int x = s.where_x(), y = s.where_y();
  const int width = s.window_right() - s.window_left() + 1;
  const int height = s.window_bottom() - s.window_top() + 1;
  switch (mode) {
    case 0:
      echo_blank(s, y, x, width);
      for (int r = y + 1; r <= height; ++r) echo_blank(s, r, 1, width);
      break;
    case 1:
      for (int r = 1; r < y; ++r) echo_blank(s, r, 1, width);
      echo_blank(s, y, 1, x);
      break;
    case 2:
      s.clear();
      break;
  }
}

// ESC [ K: 1 from the start of the line to the cursor, 2 the whole line,
// anything else from the cursor to the end.
void ansi_erase_line(TextScreen& s, int mode) {
  const int width = s.window_right() - s.window_left() + 1;
  if (mode == 1)
    echo_blank(s, s.where_y(), 1, s.where_x());
  else if (mode == 2)
    echo_blank(s, s.where_y(), 1, width);
  else
    s.clear_to_eol();
}

// What one parameter of ESC [ ... m does to the colour, but for those that
// read more than the colour (25, and 38 and 48, handled where they come).
constexpr uint8_t sgr_rule(uint8_t attr, int p) {
  if (p >= 30 && p <= 37) return with_foreground(attr, (attr & 0x88) + ansi_colour_order[p - 30]);
  if (p >= 40 && p <= 47) return with_background(attr, ansi_colour_order[p - 40]);
  switch (p) {
    case 0:
      return 7;
    case 1:
      return attr | 0x08;
    case 2:
    case 22:
      return attr & 0xF7;
    case 4:
      return with_foreground(attr, 1);  // underline shows as blue
    case 5:
      return attr | 0x80;
    case 7:
      return with_background(with_foreground(attr, 0), 7);
    case 8:
      return with_background(with_foreground(attr, 0), 0);
    case 24:
      return with_foreground(attr, 7);
    case 27:
      return with_background(with_foreground(attr, 7), 0);
    default:
      return attr;
  }
}

constexpr bool sgr_reads_more(int p) { return p == 25 || p == 38 || p == 48; }

// Every rule keeps some bits of the colour and sets others: one step per
// parameter instead of a search through the rules.
struct SgrStep {
  uint8_t keep = 0xFF, set = 0;
  bool reads_more = false;  // the step is no step: see sgr_reads_more
};
constexpr std::array<SgrStep, AnsiSequence::kMaxParameterValue + 1> make_sgr_steps() {
  std::array<SgrStep, AnsiSequence::kMaxParameterValue + 1> steps{};
  for (int p = 0; p < static_cast<int>(steps.size()); ++p)
    steps[static_cast<size_t>(p)] = {sgr_rule(0xFF, p), sgr_rule(0, p), sgr_reads_more(p)};
  return steps;
}
constexpr auto kSgrSteps = make_sgr_steps();
// Numbers from 48 up fall to the rules' default: they keep everything.
static_assert([] {
  for (int p = 0; p < 48; ++p)
    for (int a = 0; a < 256; ++a) {
      const SgrStep step = kSgrSteps[static_cast<size_t>(p)];
      const auto attr = static_cast<uint8_t>(a);
      if (sgr_rule(attr, p) != ((attr & step.keep) | step.set)) return false;
    }
  return true;
}());

// Applies the parameters of ESC [ ... m to the local colour.
void ansi_set_graphics(Door& door, const AnsiSequence& q) {
  uint8_t attr = door.screen.attribute;
  const uint8_t sent_before = door.term.sent_attribute;
  const int count = std::max<int>(q.parameter_count, 1);
  for (int i = 0; i < count; ++i) {
    const int p = q.parameter(i);
    if (!sgr_reads_more(p)) {
      const SgrStep step = kSgrSteps[static_cast<size_t>(p)];
      attr = static_cast<uint8_t>((attr & step.keep) | step.set);
    } else if (p == 25) {
      attr = with_foreground(attr, sent_before & 0x0F);
    } else if (q.parameter(i + 1) == 5) {
      // An extended colour: its arguments are no codes of their own.
      i += 2;
    } else if (q.parameter(i + 1) == 2) {
      i += 4;
    }
  }
  echo_set_attribute(door, attr);
}

// ESC [ row ; column H, kept to the window.
void ansi_cursor_position(Door& door, const AnsiSequence& q) {
  TextScreen& s = door.screen;
  const int height = s.window_bottom() - s.window_top() + 1;
  const int width = s.window_right() - s.window_left() + 1;
  s.goto_xy(std::min(q.parameter_or(1, 1), width), std::min(q.parameter_or(0, 1), height));
  door.term.wrap_in_doubt = false;
}

// Carries out a CSI sequence. Those with a private leader or intermediates
// (ESC [ ? 25 l, ESC [ 1 SP q) are modes and queries of other terminals:
// consumed whole, no effect, but for the iCE colours mode.
void ansi_csi(Door& door, const AnsiSequence& q) {
  // The most common of all, and one that needs no place on the screen.
  if (q.final == 'm' && q.private_leader == 0 && q.intermediate_count == 0)
    return ansi_set_graphics(door, q);
  if (q.private_leader == '?' && q.intermediate_count == 0 && (q.final == 'h' || q.final == 'l')) {
    // iCE colours: BBS terminals show the blink bit as a bright background.
    // Line wrap: with it off the caller's cursor stays in column 80.
    for (int i = 0; i < q.parameter_count; ++i) {
      if (q.parameter(i) == 33) door.screen.ice_colours = q.final == 'h';
      if (q.parameter(i) == 7) door.screen.autowrap = q.final == 'h';
    }
    return;
  }
  // The PC console's own form of the line wrap mode; terminals of the xterm
  // kind know only the one above.
  if (q.private_leader == '=' && q.intermediate_count == 0 && q.parameter_count == 1 &&
      q.parameter(0) == 7 && (q.final == 'h' || q.final == 'l') && !xterm_caller(door)) {
    door.screen.autowrap = q.final == 'h';
    return;
  }
  if (q.private_leader != 0 || q.intermediate_count != 0) return;
  TextScreen& s = door.screen;
  AnsiEchoState& a = door.echo.ansi;
  const int x = s.where_x(), y = s.where_y();
  const int n = q.parameter_or(0, 1);
  const int height = s.window_bottom() - s.window_top() + 1;
  const int width = s.window_right() - s.window_left() + 1;
  switch (q.final) {
    // Moves stop at the window's edge, as the caller's terminal stops them
    // (ANSI screens send ESC [ 255 D to reach the left margin).
    case 'A':
      s.goto_xy(x, std::max(1, y - n));
      break;
    case 'B':
      s.goto_xy(x, std::min(height, y + n));
      break;
    case 'C':
      s.goto_xy(std::min(width, x + n), y);
      break;
    case 'D':
      s.goto_xy(std::max(1, x - n), y);
      break;
    case 'H':
    case 'f':
      ansi_cursor_position(door, q);
      break;
    case 'J':
      ansi_erase_display(s, q.parameter(0));
      if (q.parameter(0) == 2) door.echo.display_cleared = true;
      break;
    case 'K':
      ansi_erase_line(s, q.parameter(0));
      break;
    case 'L':
      for (int i = 0; i < std::min(n, height); ++i) s.insert_line();
      break;
    case 'M':
      for (int i = 0; i < std::min(n, height); ++i) s.delete_line();
      break;
    case '@':
    case 'P':
      ansi_shift_chars(s, n, q.final == '@');
      break;
    case 's':
      a.saved_column = static_cast<uint8_t>(x);
      a.saved_row = static_cast<uint8_t>(y);
      break;
    case 'u':
      if (a.saved_column != 0) {
        s.goto_xy(a.saved_column, a.saved_row);
        door.term.wrap_in_doubt = false;
      }
      break;
    default:
      break;
  }
}

// The echo as the grammar's reader. Escape sequences other than CSI (ESC 7,
// ESC ( B) mean nothing here.
struct EchoReader {
  Door& door;
  void print(uint8_t byte) { echo_put(door, byte, door.echo.avatar_insert_mode); }
  void execute(uint8_t byte) {
    if (byte == ctl::kTab) {
      echo_tab(door.screen);
    } else if (byte == 0 && !door.call.local_mode) {
      // The caller's terminal ignores it; the console would show a blank.
    } else if (byte == ctl::kFormFeed) {
      // Only a repeat brings one here (the AVATAR filter takes the rest),
      // and a BBS terminal clears on it.
      door.screen.clear();
    } else {
      echo_put(door, byte, door.echo.avatar_insert_mode);  // other controls show as glyphs
    }
  }
  void csi_dispatch(const AnsiSequence& q) { ansi_csi(door, q); }
  void esc_dispatch(const AnsiSequence&) {}
};

// ESC [, numbers and ";" and a final byte, whole in bytes (which start with
// ESC [): collected as the grammar collects them for the echo, which reads
// numbers only up to 255, and carried out. A colour change is worked out
// while its numbers come. Returns the bytes taken, or 0 for anything else,
// which the grammar then takes a step at a time.
size_t echo_plain_csi(Door& door, std::string_view bytes) {
  AnsiSequence& q = door.echo.ansi.parser.sequence;
  const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
  uint8_t attr = door.screen.attribute;
  bool reads_more = false;
  int count = 0, p = 0;
  auto close_parameter = [&] {
    q.parameters[static_cast<size_t>(count++)] = static_cast<uint8_t>(p);
    const SgrStep step = kSgrSteps[static_cast<size_t>(p)];
    attr = static_cast<uint8_t>((attr & step.keep) | step.set);
    reads_more = reads_more || step.reads_more;
  };
  for (size_t j = 2; j < bytes.size(); ++j) {
    const uint8_t b = in[j];
    if (b >= '0' && b <= '9') {
      p = std::min(p * 10 + (b - '0'), AnsiSequence::kMaxParameterValue);
      continue;
    }
    if (b == ';') {
      if (count + 1 >= AnsiSequence::kMaxParameters) return 0;
      close_parameter();
      p = 0;
      continue;
    }
    if (b < 0x40 || b > 0x7E) return 0;
    if (j > 2) close_parameter();
    q.parameter_count = static_cast<uint8_t>(count);
    q.private_leader = 0;
    q.intermediate_count = 0;
    q.overflow = false;
    q.final = b;
    if (b == 'm' && !reads_more)
      echo_set_attribute(door, count == 0 ? kSgrSteps[0].set : attr);
    else if (b == 'H' || b == 'f')
      ansi_cursor_position(door, q);
    else
      ansi_csi(door, q);
    return j + 1;
  }
  return 0;
}

// Where a run for the echo ends: before the first stop. No stage acts on a
// byte at or above ESC but the backtick, so its first place bounds the run
// at once; a control is looked up where a step meets it.
size_t run_end(std::string_view bytes, const RunStops& stops) {
  return stops.backtick ? std::min(bytes.find('`'), bytes.size()) : bytes.size();
}

[[gnu::always_inline]] inline bool stops_at(uint8_t b, const RunStops& stops) {
  return b < ctl::kEsc && stops.mask != 0 && (stops.classes[b] & stops.mask) != 0;
}

// What a step through the grammar may take: up to the first stop, and no
// further than the first byte that can end a sequence, so that the look
// ahead is as long as the sequence and not the run.
size_t grammar_length(std::string_view bytes, const RunStops& stops) {
  size_t j = 0;
  while (j < bytes.size()) {
    const auto b = static_cast<uint8_t>(bytes[j]);
    if (stops_at(b, stops)) break;
    ++j;
    if (b >= 0x40) break;
  }
  return j;
}

// One step of the echo where no glyph run starts and no stop stands, on the
// bytes up to the run's end: a control byte or a plain CSI carried out at
// once, as the grammar would have it; anything else through the grammar.
// Returns the bytes taken.
[[gnu::always_inline]] inline size_t echo_step(Door& door, std::string_view bytes,
                                               const RunStops& stops, EchoReader& reader) {
  AnsiParser& parser = door.echo.ansi.parser;
  const auto b = static_cast<uint8_t>(bytes[0]);
  if (parser.state == AnsiState::ground && b < 0x20 && b != ctl::kEsc) {
    reader.execute(b);
    return 1;
  }
  // A stop inside ends it early: a control fails it, and the backtick is past the end.
  if (parser.state == AnsiState::ground && b == ctl::kEsc && bytes.size() > 2 && bytes[1] == '[') {
    if (const size_t taken = echo_plain_csi(door, bytes); taken > 0) return taken;
  }
  return ansi_parse_some(parser, bytes.substr(0, grammar_length(bytes, stops)), reader);
}

}  // namespace FILE_LOCAL
}  // namespace

// Glyphs short of the window's last column are shown a run at a time, as
// local_echo_run shows them: none of them wraps. The rest goes through the
// grammar a step at a time, and what the caller's terminal needs after a
// step is sent after the bytes up to it.
size_t echo_send_xterm_to_stop(Door& door, std::string_view bytes, bool send,
                               const RunStops& stops) {
  EchoState& e = door.echo;
  platform::TextScreen& s = door.screen;
  const platform::AnsiParser& parser = e.ansi.parser;
  FILE_LOCAL::EchoReader reader{door};
  const size_t end = FILE_LOCAL::run_end(bytes, stops);
  e.glyph_wrapped = e.display_cleared = false;
  size_t from = 0;  // the bytes before it have gone to the caller
  size_t i = 0;
  while (i < end) {
    const int column = s.cursor_column(), row = s.cursor_row();
    if (parser.state == platform::AnsiState::ground && !e.avatar_insert_mode &&
        static_cast<uint8_t>(bytes[i]) >= 32 && column >= s.window_left() &&
        column < s.window_right() && row >= s.window_top() && row <= s.window_bottom()) {
      const size_t room = std::min(static_cast<size_t>(s.window_right() - column), end - i);
      int last_column = 0;
      i += s.put_glyph_run(bytes.substr(i, room), last_column);
      door.term.wrap_in_doubt = last_column == platform::TextScreen::kColumns;
      continue;
    }
    if (FILE_LOCAL::stops_at(static_cast<uint8_t>(bytes[i]), stops)) break;
    i += FILE_LOCAL::echo_step(door, bytes.substr(i, end - i), stops, reader);
    if (!e.glyph_wrapped && !e.display_cleared) continue;
    if (send) {
      remote_send_unchecked(door, bytes.substr(from, i - from));
      if (e.glyph_wrapped) remote_send_unchecked(door, "\r\n");
      if (e.display_cleared) remote_send_unchecked(door, "\x1b[H");
    }
    from = i;
    e.glyph_wrapped = e.display_cleared = false;
  }
  if (send && from < i) remote_send_unchecked(door, bytes.substr(from, i - from));
  return i;
}

void echo_send_xterm(Door& door, std::string_view bytes, bool send) {
  echo_send_xterm_to_stop(door, bytes, send, RunStops{});
}

size_t local_echo_run_to_stop(Door& door, std::string_view bytes, const RunStops& stops) {
  const platform::AnsiParser& parser = door.echo.ansi.parser;
  platform::TextScreen& s = door.screen;
  FILE_LOCAL::EchoReader reader{door};
  const size_t end = FILE_LOCAL::run_end(bytes, stops);
  size_t i = 0;
  while (i < end) {
    // Outside a sequence and insert mode glyphs only land on the screen: a
    // run of them goes in one piece.
    if (parser.state == platform::AnsiState::ground && !door.echo.avatar_insert_mode &&
        static_cast<uint8_t>(bytes[i]) >= 32) {
      int last_column = 0;
      i += s.put_glyph_run(bytes.substr(i, end - i), last_column);
      door.term.wrap_in_doubt = last_column == platform::TextScreen::kColumns;
      continue;
    }
    if (FILE_LOCAL::stops_at(static_cast<uint8_t>(bytes[i]), stops)) break;
    i += FILE_LOCAL::echo_step(door, bytes.substr(i, end - i), stops, reader);
  }
  return i;
}

void local_echo_run(Door& door, std::string_view bytes) {
  local_echo_run_to_stop(door, bytes, RunStops{});
}

void local_echo(Door& door, uint8_t byte) {
  FILE_LOCAL::EchoReader reader{door};
  ansi_parse(door.echo.ansi.parser, byte, reader);
}

}  // namespace term

#include "support/vterm_screen.h"

#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "platform/cp437.h"
#include "platform/linux/screen_render.h"

namespace support {
namespace {
namespace FILE_LOCAL {

// ANSI colour digit to PC colour number (and back: the order is symmetric).
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A libvterm colour as a PC colour number 0-7 and whether it is a bright one.
uint8_t pc_colour(const VTermColor& c, uint8_t fallback, bool& bright) {
  bright = false;
  if (!VTERM_COLOR_IS_INDEXED(&c)) return fallback;
  if (c.type & VTERM_COLOR_DEFAULT_MASK) return fallback;
  uint8_t idx = c.indexed.idx;
  if (idx >= 8 && idx < 16) {
    bright = true;
    idx -= 8;
  }
  return idx < 8 ? kAnsiToPc[idx] : fallback;
}

}  // namespace FILE_LOCAL
}  // namespace

uint32_t cp437_to_unicode(uint8_t byte) {
  return platform::cp437_to_unicode(byte, platform::Cp437Controls::keep);
}

uint8_t unicode_to_cp437(uint32_t code) {
  int byte = platform::unicode_to_cp437(static_cast<char32_t>(code));
  if (byte >= 0) return static_cast<uint8_t>(byte);
  // The glyphs of the control bytes, as a BBS terminal draws them.
  for (int b = 1; b < 128; ++b)
    if ((b < 32 || b == 127) && platform::cp437_to_unicode(static_cast<uint8_t>(b)) == code)
      return static_cast<uint8_t>(b);
  return '?';
}

std::string cp437_to_utf8(std::string_view bytes) {
  return platform::cp437_to_utf8(bytes, platform::Cp437Controls::keep);
}

void CallerTerminal::Free::operator()(VTerm* vt) const { vterm_free(vt); }

CallerTerminal::CallerTerminal(int rows, int columns, Conventions conventions)
    : vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns), conventions_(conventions) {
  vterm_set_utf8(vt_.get(), 1);
  VTermScreen* screen = vterm_obtain_screen(vt_.get());
  vterm_screen_reset(screen, 1);
}

void CallerTerminal::write_raw(std::string_view cp437_bytes) {
  std::string utf8 = cp437_to_utf8(cp437_bytes);
  vterm_input_write(vt_.get(), utf8.data(), utf8.size());
}

void CallerTerminal::feed_utf8(std::string_view utf8) {
  vterm_input_write(vt_.get(), utf8.data(), utf8.size());
}

void CallerTerminal::feed(std::string_view cp437_bytes) {
  if (conventions_ == Conventions::vt) {
    // Through the door's UTF-8 link: the control bytes a BBS terminal draws
    // come as their glyphs, the ones it acts on as themselves.
    std::string utf8;
    for (char c : cp437_bytes) {
      const auto b = static_cast<uint8_t>(c);
      const bool acts = b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13 ||
                        b == 27 || (b >= 0x20 && b < 0x7F);
      if (acts)
        utf8.push_back(c);
      else
        platform::append_utf8(utf8, platform::cp437_to_unicode(b));
    }
    vterm_input_write(vt_.get(), utf8.data(), utf8.size());
    return;
  }
  for (char c : cp437_bytes) {
    if (conventions_ == Conventions::avatar)
      feed_avatar(static_cast<uint8_t>(c));
    else
      feed_bbs(static_cast<uint8_t>(c));
  }
}

// What a BBS terminal does with a control byte: NUL nothing, the bell, the
// moves and TAB act, a form feed clears and homes, every other one is drawn
// as its glyph (inside a sequence as well).
void CallerTerminal::bbs_control(uint8_t byte) {
  switch (byte) {
    case 0:
      return;
    case 7:
    case 8:
    case 9:
    case 10:
    case 13:
      write_raw(std::string(1, static_cast<char>(byte)));
      return;
    case 12:
      write_raw("\x1b[2J\x1b[H");
      return;
    default: {
      std::string glyph;
      platform::append_utf8(glyph, platform::cp437_to_unicode(byte));
      put_char(glyph);
    }
  }
}

// A character put into the last column wraps at once, unless line wrap is off.
void CallerTerminal::put_char(std::string_view utf8) {
  const bool last_column = cursor_column() == columns_ && autowrap_;
  vterm_input_write(vt_.get(), utf8.data(), utf8.size());
  if (last_column) write_raw("\r\n");
}

void CallerTerminal::feed_bbs(uint8_t byte) {
  const std::string one(1, static_cast<char>(byte));
  if (byte == 27) {
    sequence_ = one;
    return;
  }
  if (!sequence_.empty()) {
    if (byte < 0x20) {  // a control acts inside a sequence
      bbs_control(byte);
      return;
    }
    sequence_ += one;
    const bool csi = sequence_.size() >= 2 && sequence_[1] == '[';
    const bool done =
        csi ? sequence_.size() > 2 && byte >= 0x40 && byte <= 0x7E : byte >= 0x30 && byte <= 0x7E;
    if (!done) return;
    const std::string seq = std::move(sequence_);
    sequence_.clear();
    if (seq == "\x1b[s") {
      saved_column_ = cursor_column();
      saved_row_ = cursor_row();
    } else if (seq == "\x1b[u") {
      if (saved_column_ != 0) write_raw(cursor_to(saved_column_, saved_row_));
    } else if (seq == "\x1b[2J") {
      write_raw(seq + "\x1b[H");
    } else if (seq == "\x1b[?33h" || seq == "\x1b[?33l") {
      ice_ = seq.back() == 'h';
    } else if (seq == "\x1b[?7h" || seq == "\x1b[?7l" || seq == "\x1b[=7h" || seq == "\x1b[=7l") {
      // Line wrap, in the VT form and the PC console's.
      autowrap_ = seq.back() == 'h';
      write_raw(std::string("\x1b[?7") + seq.back());
    } else {
      write_raw(seq);
    }
    return;
  }
  if (byte < 0x20 || byte == 0x7F) {
    bbs_control(byte);
    return;
  }
  put_char(cp437_to_utf8(one));
}

std::string CallerTerminal::cursor_to(int column, int row) const {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

namespace {
namespace FILE_LOCAL {

// The whole length of an AVATAR/0 command from its first bytes; 0 while
// not yet known, -1 for bytes that are no command.
int avatar_length(const std::string& c) {
  if (c[0] == 12) return 1;
  if (c[0] == 25) return 3;
  if (c.size() < 2) return 0;
  switch (c[1]) {
    case 1:
      return 3;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
    case 14:
      return 2;
    case 8:
      return 4;
    case 10:
    case 11:
      return 7;
    case 12:
      return 5;
    case 13:
      return 6;
    default:
      return -1;
  }
}

// SGR for a PC attribute, from a reset.
std::string sgr_of(uint8_t attribute) {
  std::string out = "\x1b[0";
  if (attribute & 0x08) out += ";1";
  if (attribute & 0x80) out += ";5";
  out += ";3" + std::to_string(kAnsiToPc[attribute & 7]);
  out += ";4" + std::to_string(kAnsiToPc[(attribute >> 4) & 7]) + "m";
  return out;
}

}  // namespace FILE_LOCAL
}  // namespace

void CallerTerminal::feed_avatar(uint8_t byte) {
  // The AVATAR commands come first, as in the door: an ANSI sequence left open
  // goes on after one.
  if (avatar_.empty() && byte != 12 && byte != 22 && byte != 25) {
    feed_bbs(byte);
    return;
  }
  avatar_.push_back(static_cast<char>(byte));
  const int length = FILE_LOCAL::avatar_length(avatar_);
  if (length < 0) {
    // No command: both bytes are text.
    const std::string text = std::move(avatar_);
    avatar_.clear();
    for (char c : text) feed_bbs(static_cast<uint8_t>(c));
    return;
  }
  if (length == 0 || static_cast<int>(avatar_.size()) < length) return;
  run_avatar();
  avatar_.clear();
}

void CallerTerminal::run_avatar() {
  const auto at = [this](size_t i) { return static_cast<uint8_t>(avatar_[i]); };
  if (at(0) == 25) {
    // The repeat writes over the line, as the door's own screen has it.
    if (insert_) write_raw("\x1b[4l");
    for (int i = 0; i < at(2); ++i) feed_bbs(at(1));
    if (insert_) write_raw("\x1b[4h");
    return;
  }
  // Every other command ends insert mode.
  if (insert_) write_raw("\x1b[4l");
  insert_ = false;
  if (at(0) == 12) {
    write_raw("\x1b[2J\x1b[H");
    return;
  }
  switch (at(1)) {
    case 1:
      write_raw(FILE_LOCAL::sgr_of(at(2) & 0x7F));
      break;
    case 2:
      write_raw("\x1b[5m");
      break;
    case 3:
      write_raw("\x1b[A");
      break;
    case 4:
      write_raw("\x1b[B");
      break;
    case 5:
      write_raw("\x1b[D");
      break;
    case 6:
      write_raw("\x1b[C");
      break;
    case 7:
      write_raw("\x1b[K");
      break;
    case 8:
      write_raw(cursor_to(at(3), at(2)));
      break;
    case 9:
      write_raw("\x1b[4h");
      insert_ = true;
      break;
    case 10:
      avatar_scroll(true);
      break;
    case 11:
      avatar_scroll(false);
      break;
    case 12:
      avatar_fill(at(2) & 0x7F, ' ', at(3), at(4));
      break;
    case 13:
      avatar_fill(at(2), at(3), at(4), at(5));
      break;
    case 14:
      write_raw("\x1b[P");
      break;
  }
}

// Scrolls a rectangle by libvterm's margins and scroll commands.
void CallerTerminal::avatar_scroll(bool up) {
  const auto at = [this](size_t i) { return static_cast<int>(static_cast<uint8_t>(avatar_[i])); };
  auto fix = [](int v, int most) { return std::min(std::max(v, 1), most); };
  const int lines = at(2), top = fix(at(3), rows_), left = fix(at(4), columns_),
            bottom = fix(at(5), rows_), right = fix(at(6), columns_);
  if (left > right || top > bottom) return;
  const int column = cursor_column(), row = cursor_row();
  const int n = lines == 0 ? bottom - top + 1 : lines;
  write_raw("\x1b[?69h\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r\x1b[" +
            std::to_string(left) + ";" + std::to_string(right) + "s" + cursor_to(left, top) +
            "\x1b[" + std::to_string(n) + (up ? "S" : "T") + "\x1b[r\x1b[s\x1b[?69l" +
            cursor_to(column, row));
}

// Fills rows x columns cells from the cursor; the cursor stays.
void CallerTerminal::avatar_fill(uint8_t attribute, uint8_t ch, int rows, int columns) {
  const int column = cursor_column(), row = cursor_row();
  std::string out = FILE_LOCAL::sgr_of(attribute);
  const int width = std::min(columns, columns_ - column + 1);
  for (int r = row; r < row + rows && r <= rows_ && width > 0; ++r)
    out += cursor_to(column, r) + std::string(static_cast<size_t>(width), static_cast<char>(ch));
  write_raw(out + cursor_to(column, row));
}

platform::Cell CallerTerminal::cell(int column, int row) const {
  VTermScreenCell c{};
  VTermPos pos{row - 1, column - 1};
  vterm_screen_get_cell(vterm_obtain_screen(vt_.get()), pos, &c);
  bool fg_bright = false, bg_bright = false;
  uint8_t fg = FILE_LOCAL::pc_colour(c.fg, 7, fg_bright);
  uint8_t bg = FILE_LOCAL::pc_colour(c.bg, 0, bg_bright);
  if (c.attrs.reverse) std::swap(fg, bg);
  uint8_t attr = static_cast<uint8_t>(fg | (bg << 4));
  if (c.attrs.bold || fg_bright) attr |= 0x08;
  if (c.attrs.blink) attr |= 0x80;
  uint8_t ch = c.chars[0] == 0 ? ' ' : unicode_to_cp437(c.chars[0]);
  return platform::Cell{ch, attr};
}

std::string CallerTerminal::row_text(int row) const {
  std::string out;
  for (int c = 1; c <= columns_; ++c) out.push_back(static_cast<char>(cell(c, row).ch));
  return out;
}

int CallerTerminal::cursor_column() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
  return pos.col + 1;
}

int CallerTerminal::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
  return pos.row + 1;
}

Look look_of(const CallerTerminal& term, int column, int row) {
  VTermScreenCell c{};
  VTermPos pos{row - 1, column - 1};
  vterm_screen_get_cell(vterm_obtain_screen(term.vt_for_look()), pos, &c);
  bool fg_bright = false, bg_bright = false;
  uint8_t fg = FILE_LOCAL::pc_colour(c.fg, 7, fg_bright);
  uint8_t bg = FILE_LOCAL::pc_colour(c.bg, 0, bg_bright);
  if (c.attrs.reverse) {
    std::swap(fg, bg);
    std::swap(fg_bright, bg_bright);
  }
  Look l;
  l.ch = c.chars[0] == 0 ? ' ' : unicode_to_cp437(c.chars[0]);
  l.fg = static_cast<uint8_t>(fg | ((c.attrs.bold || fg_bright) ? 8 : 0));
  l.bg = static_cast<uint8_t>(bg | (bg_bright ? 8 : 0));
  l.blink = c.attrs.blink != 0;
  if (term.ice() && l.blink) {
    l.bg |= 8;
    l.blink = false;
  }
  return l;
}

Look look_of(const platform::TextScreen& screen, int column, int row) {
  const platform::Cell cell = screen.at(column, row);
  Look l;
  l.ch = cell.ch;
  l.fg = cell.attr & 15;
  l.bg = static_cast<uint8_t>(screen.ice_colours ? (cell.attr >> 4) & 15 : (cell.attr >> 4) & 7);
  l.blink = !screen.ice_colours && (cell.attr & 0x80);
  return l;
}

bool same_look(const Look& a, const Look& b) {
  auto blank = [](uint8_t ch) { return ch == ' ' || ch == 0 || ch == 255; };
  if (blank(a.ch) && blank(b.ch)) return a.bg == b.bg;
  return a == b;
}

std::string describe(const Look& l) {
  char out[48];
  std::snprintf(out, sizeof out, "'%c' (%u) fg %u bg %u%s", l.ch >= 32 ? l.ch : '?', l.ch, l.fg,
                l.bg, l.blink ? " blinking" : "");
  return out;
}

struct ViewWatcher::Shown {
  platform::ShownScreen shown;
};

ViewWatcher::ViewWatcher(int rows, int columns)
    : shown_(std::make_unique<Shown>()), term_(rows, columns, Conventions::vt) {
  shown_->shown.term_rows = rows;
  shown_->shown.term_columns = columns;
}

ViewWatcher::~ViewWatcher() = default;
ViewWatcher::ViewWatcher(ViewWatcher&&) noexcept = default;
ViewWatcher& ViewWatcher::operator=(ViewWatcher&&) noexcept = default;

void ViewWatcher::look(const platform::TextScreen& screen) {
  std::string out;
  platform::render_update(shown_->shown, screen, out);
  term_.feed_utf8(out);
}

ExpectedView expected_view(int rows, int columns, bool status_shown, int cursor_column,
                           int cursor_row) {
  ExpectedView e{};
  if (!status_shown)
    e.picture_rows = std::min(rows, 25);
  else
    e.picture_rows = rows >= 27 ? 25 : std::max(0, std::min(rows, 25) - 2);
  e.status_row = status_shown ? e.picture_rows + 1 : 0;
  e.first_row = std::max(1, std::min(cursor_row - e.picture_rows + 1, 26 - e.picture_rows));
  e.columns = std::min(columns, 80);
  e.first_column = std::max(1, std::min(cursor_column - e.columns + 1, 81 - e.columns));
  return e;
}

std::string view_differences(const CallerTerminal& caller, const CallerTerminal& view,
                             bool status_shown) {
  const ExpectedView e = expected_view(view.rows(), view.columns(), status_shown,
                                       caller.cursor_column(), caller.cursor_row());
  char line[200];
  for (int r = 1; r <= e.picture_rows; ++r) {
    for (int c = 1; c <= e.columns; ++c) {
      const int row = e.first_row + r - 1, column = e.first_column + c - 1;
      const Look a = look_of(caller, column, row), b = look_of(view, c, r);
      if (same_look(a, b)) continue;
      std::snprintf(line, sizeof line, "caller's row %d col %d: caller %s, sysop's %dx%d view %s\n",
                    row, column, describe(a).c_str(), view.columns(), view.rows(),
                    describe(b).c_str());
      return line;
    }
  }
  if (e.picture_rows > 0 && (view.cursor_row() != caller.cursor_row() - e.first_row + 1 ||
                             view.cursor_column() != caller.cursor_column() - e.first_column + 1)) {
    std::snprintf(line, sizeof line, "cursor: caller %d,%d, sysop's %dx%d view %d,%d\n",
                  caller.cursor_column(), caller.cursor_row(), view.columns(), view.rows(),
                  view.cursor_column(), view.cursor_row());
    return line;
  }
  return {};
}

std::string view_differences(const CallerTerminal& caller, const ViewWatcher& watcher,
                             const platform::TextScreen& local) {
  const CallerTerminal& view = watcher.terminal();
  std::string diff = view_differences(caller, view, local.status_line_shown);
  if (!diff.empty() || !local.status_line_shown) return diff;
  const ExpectedView e =
      expected_view(view.rows(), view.columns(), true, caller.cursor_column(), caller.cursor_row());
  char line[200];
  for (int k = 0; k < 2; ++k) {
    for (int c = 1; c <= e.columns; ++c) {
      const platform::Cell want = local.status_at(e.first_column + c - 1, k + 1);
      if (view.cell(c, e.status_row + k).ch == want.ch) continue;
      std::snprintf(line, sizeof line, "status line %d col %d: '%c' on the %dx%d view, not '%c'\n",
                    k + 1, c, view.cell(c, e.status_row + k).ch, view.columns(), view.rows(),
                    want.ch);
      return line;
    }
  }
  return {};
}

bool same_look(platform::Cell a, platform::Cell b) {
  auto blank = [](uint8_t ch) { return ch == ' ' || ch == 0 || ch == 255; };
  if (blank(a.ch) && blank(b.ch)) return (a.attr & 0x70) == (b.attr & 0x70);
  return a == b;
}

std::string row_look(const CallerTerminal& term, int row, int first, int last) {
  std::string out;
  for (int column = first; column <= last; ++column) {
    const platform::Cell cell = term.cell(column, row);
    out.push_back(static_cast<char>(cell.ch));
    out.push_back(static_cast<char>(cell.attr));
  }
  return out;
}

std::string screen_differences(const CallerTerminal& caller, const platform::TextScreen& local,
                               int first_row, int last_row) {
  std::string out;
  int total = 0;
  for (int r = first_row; r <= last_row; ++r) {
    for (int c = 1; c <= platform::TextScreen::kColumns; ++c) {
      const Look a = look_of(caller, c, r), b = look_of(local, c, r);
      if (same_look(a, b)) continue;
      if (++total > 8) continue;
      out += "row " + std::to_string(r) + " col " + std::to_string(c) + ": caller " + describe(a) +
             ", local " + describe(b) + "\n";
    }
  }
  if (total > 8) out += "... " + std::to_string(total - 8) + " more\n";
  return out;
}

std::string pictures_differ(const CallerTerminal& caller, const platform::TextScreen& local,
                            const std::vector<ViewWatcher>& watchers) {
  std::string diff = screen_differences(caller, local, 1, platform::TextScreen::kRows);
  if (diff.empty() && (caller.cursor_column() != local.cursor_column() ||
                       caller.cursor_row() != local.cursor_row()))
    diff = "cursor: caller " + std::to_string(caller.cursor_column()) + "," +
           std::to_string(caller.cursor_row()) + ", local " +
           std::to_string(local.cursor_column()) + "," + std::to_string(local.cursor_row()) + "\n";
  for (const ViewWatcher& w : watchers)
    if (diff.empty()) diff = view_differences(caller, w, local);
  return diff;
}

}  // namespace support

#include "support/vterm_screen.h"

#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "platform/cp437.h"

namespace support {
namespace {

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

}  // namespace

uint32_t cp437_to_unicode(uint8_t byte) {
  return platform::cp437_to_unicode(byte, platform::Cp437Controls::keep);
}

uint8_t unicode_to_cp437(uint32_t code) {
  int byte = platform::unicode_to_cp437(static_cast<char32_t>(code));
  return byte < 0 ? '?' : static_cast<uint8_t>(byte);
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
    write_raw(cp437_bytes);
    return;
  }
  for (char c : cp437_bytes) {
    if (conventions_ == Conventions::avatar)
      feed_avatar(static_cast<uint8_t>(c));
    else
      feed_bbs(static_cast<uint8_t>(c));
  }
}

void CallerTerminal::feed_bbs(uint8_t byte) {
  const std::string one(1, static_cast<char>(byte));
  if (byte == 27) {
    sequence_ = one;
    return;
  }
  if (!sequence_.empty()) {
    if (byte < 0x20) {  // a control acts inside a sequence
      write_raw(one);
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
    } else {
      write_raw(seq);
    }
    return;
  }
  if (byte < 0x20) {
    write_raw(one);
    return;
  }
  // A character put into the last column wraps at once.
  const bool last_column = cursor_column() == columns_;
  write_raw(one);
  if (last_column) write_raw("\r\n");
}

std::string CallerTerminal::cursor_to(int column, int row) const {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

namespace {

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

}  // namespace

void CallerTerminal::feed_avatar(uint8_t byte) {
  if (avatar_.empty() && (!sequence_.empty() || (byte != 12 && byte != 22 && byte != 25))) {
    feed_bbs(byte);
    return;
  }
  avatar_.push_back(static_cast<char>(byte));
  const int length = avatar_length(avatar_);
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
      write_raw(sgr_of(at(2) & 0x7F));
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
  std::string out = sgr_of(attribute);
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
  uint8_t fg = pc_colour(c.fg, 7, fg_bright);
  uint8_t bg = pc_colour(c.bg, 0, bg_bright);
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
      platform::Cell a = caller.cell(c, r), b = local.at(c, r);
      if (same_look(a, b)) continue;
      if (++total > 8) continue;
      char line[96];
      std::snprintf(line, sizeof line, "row %d col %d: caller '%c' %02X, local '%c' %02X\n", r, c,
                    a.ch, a.attr, b.ch, b.attr);
      out += line;
    }
  }
  if (total > 8) out += "... " + std::to_string(total - 8) + " more\n";
  return out;
}

}  // namespace support

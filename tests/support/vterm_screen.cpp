#include "support/vterm_screen.h"

#include <vterm.h>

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
  for (char c : cp437_bytes) feed_bbs(static_cast<uint8_t>(c));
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
      write_raw("\x1b[" + std::to_string(saved_row_) + ";" + std::to_string(saved_column_) + "H");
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

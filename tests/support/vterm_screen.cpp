#include "support/vterm_screen.h"

#include <vterm.h>

#include <array>
#include <cstdio>
#include <utility>

namespace support {
namespace {

// Unicode for the code page 437 bytes 128-255.
constexpr std::array<uint16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// ANSI colour digit to PC colour number (and back: the order is symmetric).
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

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

uint32_t cp437_to_unicode(uint8_t byte) { return byte < 0x80 ? byte : kHigh[byte - 0x80]; }

uint8_t unicode_to_cp437(uint32_t code) {
  if (code < 0x80) return static_cast<uint8_t>(code);
  for (size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == code) return static_cast<uint8_t>(0x80 + i);
  return '?';
}

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) append_utf8(out, cp437_to_unicode(static_cast<uint8_t>(c)));
  return out;
}

void CallerTerminal::Free::operator()(VTerm* vt) const { vterm_free(vt); }

CallerTerminal::CallerTerminal(int rows, int columns)
    : vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
  vterm_set_utf8(vt_.get(), 1);
  VTermScreen* screen = vterm_obtain_screen(vt_.get());
  vterm_screen_reset(screen, 1);
}

void CallerTerminal::feed(std::string_view cp437_bytes) {
  std::string utf8 = cp437_to_utf8(cp437_bytes);
  vterm_input_write(vt_.get(), utf8.data(), utf8.size());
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

#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/byte_scan.h"

namespace platform {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

// A colour's red, green and blue values, 0-63 each, as the VGA colour
// registers hold them.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
using RgbPalette = std::array<Rgb, 16>;
// The 16 text colours as the video BIOS sets them.
inline constexpr RgbPalette kDefaultRgbPalette = {{{0, 0, 0},
                                                   {0, 0, 42},
                                                   {0, 42, 0},
                                                   {0, 42, 42},
                                                   {42, 0, 0},
                                                   {42, 0, 42},
                                                   {42, 21, 0},
                                                   {42, 42, 42},
                                                   {21, 21, 21},
                                                   {21, 21, 63},
                                                   {21, 63, 21},
                                                   {21, 63, 63},
                                                   {63, 21, 21},
                                                   {63, 21, 63},
                                                   {63, 63, 21},
                                                   {63, 63, 63}}};

// The local 80x25 text screen: the cell buffer that video memory was, plus
// the console text services (window, cursor, current attribute, writes that
// wrap and scroll inside the window). Coordinates are 1-based.
class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  TextScreen();

  uint8_t attribute = 7;   // colour of everything written (text_attribute)
  uint8_t video_mode = 3;  // BIOS video mode
  // In the CGA graphics modes 4-6: the palette chosen, and the colour register
  // (the background in modes 4 and 5, the drawing colour in mode 6).
  uint8_t cga_palette = 0;
  uint8_t cga_colour = 0;
  bool graphics_mode() const { return video_mode >= 4 && video_mode <= 6; }
  std::array<uint8_t, 65> palette{};  // palette registers the graphics modes set
  // What the 16 colours look like; only the sysop's view shows it (fades).
  RgbPalette rgb_palette = kDefaultRgbPalette;

  // Window in absolute screen coordinates.
  void set_window(int left, int top, int right, int bottom);
  int window_left() const { return left_; }
  int window_top() const { return top_; }
  int window_right() const { return right_; }
  int window_bottom() const { return bottom_; }

  // Cursor relative to the window, as the console reports it.
  int where_x() const { return col_ - left_ + 1; }
  int where_y() const { return row_ - top_ + 1; }
  // Moves the cursor, relative to the window; positions outside it are ignored.
  void goto_xy(int x, int y);
  // Absolute cursor position.
  int cursor_column() const { return col_; }
  int cursor_row() const { return row_; }
  void set_cursor_absolute(int column, int row);

  // Writes like the console: 7 is the bell (nothing shown), 8 moves left inside
  // the window, 10 goes down a line, 13 back to the window's left edge; every
  // other byte is shown. Wraps at the window's right edge, scrolls at its bottom.
  void write_char(uint8_t c);
  void write(std::string_view text);
  // Puts a character at the cursor and advances, without control meanings.
  void put_glyph(uint8_t c) {
    if (col_ >= left_ && col_ < right_ && row_ >= top_ && row_ <= bottom_) {
      cells_[index(col_, row_)] = Cell{c, attribute};
      ++col_;
    } else {
      put_glyph_at_edge(c);
    }
  }

  // put_glyph for each byte from the start of text up to its first control
  // byte (below 32), the cells up to the window's edge written in one go.
  // Returns how many were put; last_column is the column the last of them was
  // put at.
  size_t put_glyph_run(std::string_view text, int& last_column) {
    // The common case, the run ending short of the window's last column, here.
    if (col_ >= left_ && col_ < right_ && row_ >= top_ && row_ <= bottom_) {
      const size_t k = put_glyphs_before_edge(text, last_column);
      if (k == text.size() || static_cast<uint8_t>(text[k]) < 32) return k;
      return k + put_glyph_run_at_edges(text.substr(k), last_column);
    }
    return put_glyph_run_at_edges(text, last_column);
  }

  void clear();         // the window, in the current attribute; cursor to its top left
  void clear_to_eol();  // from the cursor to the window's right edge
  void insert_line();   // at the cursor row, inside the window
  void delete_line();
  void scroll_up();  // the window one line

  const Cell& at(int column, int row) const { return cells_[index(column, row)]; }
  void put(int column, int row, Cell cell) { cells_[index(column, row)] = cell; }
  // Rings counted for tests and the view.
  int bells = 0;
  // The sysop's status line: two rows of its own that the caller never sees.
  // A view shows them below the 25 rows where its terminal has room, over
  // rows 24-25 where it has not. Off (the status line hidden), it shows none.
  bool status_line_shown = false;
  static constexpr int kStatusRows = 2;
  const Cell& status_at(int column, int line) const { return status_[status_index(column, line)]; }
  void put_status(int column, int line, Cell cell) { status_[status_index(column, line)] = cell; }
  // A local call on a console with no room below the picture: the status line
  // takes rows 24-25, so output keeps to rows 1-23 (the window ends there).
  bool status_over_picture = false;
  // The last row output may use outside any window of its own.
  int output_bottom() const { return status_over_picture ? kRows - kStatusRows : kRows; }
  // iCE colours (ESC [ ? 33 h): the blink bit shows a bright background instead.
  bool ice_colours = false;
  // Line wrap (ESC [ ? 7 h / l): off, a write in the window's last column
  // stays there and the next one overwrites it.
  bool autowrap = true;

 private:
  static int index(int column, int row) { return (row - 1) * kColumns + (column - 1); }
  static int status_index(int column, int line) { return (line - 1) * kColumns + (column - 1); }
  void line_feed();
  void put_glyph_at_edge(uint8_t c);
  // put_glyph_run from a cursor inside the window, up to the column before
  // its right edge: no wrap can come.
  size_t put_glyphs_before_edge(std::string_view text, int& last_column) {
    const size_t room = std::min(static_cast<size_t>(right_ - col_), text.size());
    const size_t k = put_cells(&cells_[index(col_, row_)], text.data(), room, attribute);
    if (k > 0) last_column = col_ + static_cast<int>(k) - 1;
    col_ += static_cast<int>(k);
    return k;
  }
  size_t put_glyph_run_at_edges(std::string_view text, int& last_column);
  // Four bytes in the low half of x, one to every second byte of the result.
  static constexpr uint64_t spread_bytes(uint64_t x) {
    x = (x | x << 16) & 0x0000FFFF0000FFFFull;
    return (x | x << 8) & 0x00FF00FF00FF00FFull;
  }
  // Cells of the glyphs at p in colour a, up to n of them or the first
  // control byte (below 32); returns how many. Eight at a time where a cell
  // lies as a little-endian word of its character and colour.
  static size_t put_cells(Cell* cell, const char* p, size_t n, uint8_t a) {
    size_t k = 0;
    if constexpr (std::endian::native == std::endian::little && sizeof(Cell) == 2) {
      const uint64_t colours = 0x0100010001000100ull * a;
      for (; k + 8 <= n; k += 8) {
        const uint64_t eight = scan::load8(p + k);
        if (const uint64_t controls = scan::below(eight, 32); controls != 0) {
          n = k + scan::first(controls);
          break;
        }
        const uint64_t low = spread_bytes(eight & 0xFFFFFFFFull) | colours;
        const uint64_t high = spread_bytes(eight >> 32) | colours;
        std::memcpy(static_cast<void*>(cell + k), &low, 8);
        std::memcpy(static_cast<void*>(cell + k + 4), &high, 8);
      }
    }
    for (uint8_t b = 0; k < n && (b = static_cast<uint8_t>(p[k])) >= 32; ++k) cell[k] = Cell{b, a};
    return k;
  }
  // Copies count window rows starting at row from onto the rows from row to.
  void move_rows(int from, int to, int count);
  void blank_span(int row, int from_col, int to_col);
  std::array<Cell, size_t{kColumns} * kRows> cells_{};
  std::array<Cell, size_t{kColumns} * kStatusRows> status_{};
  int left_ = 1, top_ = 1, right_ = kColumns, bottom_ = kRows;
  int col_ = 1, row_ = 1;
};

}  // namespace platform

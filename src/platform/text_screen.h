#pragma once
#include <array>
#include <cstdint>
#include <string_view>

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
  size_t put_glyph_run(std::string_view text, int& last_column);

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
  // Copies count window rows starting at row from onto the rows from row to.
  void move_rows(int from, int to, int count);
  void blank_span(int row, int from_col, int to_col);
  std::array<Cell, size_t{kColumns} * kRows> cells_{};
  std::array<Cell, size_t{kColumns} * kStatusRows> status_{};
  int left_ = 1, top_ = 1, right_ = kColumns, bottom_ = kRows;
  int col_ = 1, row_ = 1;
};

}  // namespace platform

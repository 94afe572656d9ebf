#include "platform/text_screen.h"

#include <algorithm>

namespace platform {

TextScreen::TextScreen() { cells_.fill(Cell{}); }

void TextScreen::set_window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kColumns || bottom > kRows || left > right || top > bottom)
    return;
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  col_ = left_;
  row_ = top_;
}

void TextScreen::goto_xy(int x, int y) {
  int column = left_ + x - 1, row = top_ + y - 1;
  if (x < 1 || y < 1 || column > right_ || row > bottom_) return;
  col_ = column;
  row_ = row;
}

void TextScreen::set_cursor_absolute(int column, int row) {
  col_ = std::clamp(column, 1, kColumns);
  row_ = std::clamp(row, 1, kRows);
}

void TextScreen::scroll_up() {
  for (int r = top_; r < bottom_; ++r)
    for (int c = left_; c <= right_; ++c) put(c, r, at(c, r + 1));
  for (int c = left_; c <= right_; ++c) put(c, bottom_, Cell{' ', attribute});
}

void TextScreen::line_feed() {
  if (row_ >= bottom_) {
    row_ = bottom_;
    scroll_up();
  } else {
    ++row_;
  }
}

// The last column of the window (the write wraps), or a cursor outside it.
void TextScreen::put_glyph_at_edge(uint8_t c) {
  if (col_ < left_ || col_ > right_ || row_ < top_ || row_ > bottom_) {
    col_ = std::clamp(col_, left_, right_);
    row_ = std::clamp(row_, top_, bottom_);
  }
  put(col_, row_, Cell{c, attribute});
  if (col_ >= right_) {
    col_ = left_;
    line_feed();
  } else {
    ++col_;
  }
}

void TextScreen::write_char(uint8_t c) {
  switch (c) {
    case 7:
      ++bells;
      return;
    case 8:
      if (col_ > left_) --col_;
      return;
    case 10:
      line_feed();
      return;
    case 13:
      col_ = left_;
      return;
    default:
      put_glyph(c);
  }
}

void TextScreen::write(std::string_view text) {
  for (char c : text) write_char(static_cast<uint8_t>(c));
}

void TextScreen::clear() {
  for (int r = top_; r <= bottom_; ++r)
    for (int c = left_; c <= right_; ++c) put(c, r, Cell{' ', attribute});
  col_ = left_;
  row_ = top_;
}

void TextScreen::clear_to_eol() {
  if (row_ < top_ || row_ > bottom_) return;
  for (int c = std::max(col_, left_); c <= right_; ++c) put(c, row_, Cell{' ', attribute});
}

void TextScreen::insert_line() {
  for (int r = bottom_; r > row_; --r)
    for (int c = left_; c <= right_; ++c) put(c, r, at(c, r - 1));
  for (int c = left_; c <= right_; ++c) put(c, row_, Cell{' ', attribute});
}

void TextScreen::delete_line() {
  for (int r = row_; r < bottom_; ++r)
    for (int c = left_; c <= right_; ++c) put(c, r, at(c, r + 1));
  for (int c = left_; c <= right_; ++c) put(c, bottom_, Cell{' ', attribute});
}

}  // namespace platform

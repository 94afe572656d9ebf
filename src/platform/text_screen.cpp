#include "platform/text_screen.h"

#include <algorithm>
#include <cstring>

namespace platform {

TextScreen::TextScreen() {
  cells_.fill(Cell{});
  status_.fill(Cell{});
}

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

// Rows move and blank as whole spans: scrolling art scrolls on nearly every line.
void TextScreen::move_rows(int from, int to, int count) {
  if (count <= 0) return;
  const int width = right_ - left_ + 1;
  if (left_ == 1 && width == kColumns) {
    Cell* base = cells_.data();
    std::memmove(base + index(1, to), base + index(1, from),
                 sizeof(Cell) * static_cast<size_t>(count) * kColumns);
    return;
  }
  if (to < from) {
    for (int r = 0; r < count; ++r)
      std::copy_n(&cells_[index(left_, from + r)], width, &cells_[index(left_, to + r)]);
  } else {
    for (int r = count - 1; r >= 0; --r)
      std::copy_n(&cells_[index(left_, from + r)], width, &cells_[index(left_, to + r)]);
  }
}

void TextScreen::blank_span(int row, int from_col, int to_col) {
  if (to_col < from_col) return;
  std::fill(&cells_[index(from_col, row)], &cells_[index(to_col, row)] + 1, Cell{' ', attribute});
}

void TextScreen::scroll_up() {
  move_rows(top_ + 1, top_, bottom_ - top_);
  blank_span(bottom_, left_, right_);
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
    if (!autowrap) return;
    col_ = left_;
    line_feed();
  } else {
    ++col_;
  }
}

size_t TextScreen::put_glyph_run_at_edges(std::string_view text, int& last_column) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  while (p < end && static_cast<uint8_t>(*p) >= 32) {
    if (col_ < left_ || col_ >= right_ || row_ < top_ || row_ > bottom_) {
      last_column = col_;
      put_glyph_at_edge(static_cast<uint8_t>(*p++));
      continue;
    }
    const size_t k =
        put_glyphs_before_edge(std::string_view(p, static_cast<size_t>(end - p)), last_column);
    p += k;
    if (k == 0) break;
  }
  return static_cast<size_t>(p - begin);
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
  if (left_ == 1 && right_ == kColumns)
    std::fill(&cells_[index(1, top_)], &cells_[index(kColumns, bottom_)] + 1, Cell{' ', attribute});
  else
    for (int r = top_; r <= bottom_; ++r) blank_span(r, left_, right_);
  col_ = left_;
  row_ = top_;
}

void TextScreen::clear_to_eol() {
  if (row_ < top_ || row_ > bottom_) return;
  blank_span(row_, std::max(col_, left_), right_);
}

void TextScreen::insert_line() {
  move_rows(row_, row_ + 1, bottom_ - row_);
  blank_span(row_, left_, right_);
}

void TextScreen::delete_line() {
  move_rows(row_ + 1, row_, bottom_ - row_);
  blank_span(bottom_, left_, right_);
}

}  // namespace platform

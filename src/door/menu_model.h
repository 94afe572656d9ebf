#pragma once
// The menu as the lightbar loop and the bar styles see it: the entries of one
// TAVISEL.DAT record and the grid of columns the arrow keys move in.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct MenuItem {
  char key = 0;         // hot key
  int16_t column = 0;   // screen column, 1-80
  int16_t row = 0;      // screen row, 1-25
  std::string label;    // at most 60 characters, colour codes included
  bool hidden = false;  // column or row 0: never drawn, reached by its hot key only
};

// Columns left to right by screen column, each a list of item numbers (from
// 1) in row order. Places are addressed from 1; outside a column's length
// there is no item.
struct ColumnGrid {
  static constexpr int kColumns = 30;
  static constexpr int kRows = 30;

  std::array<std::array<uint8_t, kRows>, kColumns> places{};  // 0: no item
  std::array<uint8_t, kColumns> lengths{};

  // The item number at (column, row), or 0 when the place holds none.
  int item_at(int column, int row) const {
    if (column < 1 || column > kColumns || row < 1 || row > column_length(column)) return 0;
    return places[column - 1][row - 1];
  }
  // Number of items in the column; 0 for a column that does not exist.
  int column_length(int column) const {
    if (column < 1 || column > kColumns) return 0;
    return lengths[column - 1];
  }
  // Number of columns that hold items.
  int column_count() const {
    int n = 0;
    while (n < kColumns && lengths[n] != 0) ++n;
    return n;
  }
  bool empty() const { return lengths[0] == 0; }
};

struct MenuModel {
  std::string menu_name;  // as stored in the record (upper case)
  std::string screen_file;
  char escape_key = 0;  // the key a lone Esc stands for
  uint8_t bar_foreground = 0;
  uint8_t bar_background = 0;
  uint8_t entry_foreground = 0;
  uint8_t entry_background = 0;
  uint8_t animated = 0;         // 1: animated bar; every other value is a plain bar
  std::vector<MenuItem> items;  // item n is items[n - 1]
  ColumnGrid grid;

  int item_count() const { return static_cast<int>(items.size()); }
  // Item n, counted from 1.
  const MenuItem& item(int n) const { return items.at(static_cast<size_t>(n - 1)); }
  bool is_animated() const { return animated == 1; }
};

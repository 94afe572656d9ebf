#include "platform/linux/screen_render.h"

#include <algorithm>

#include "platform/cp437.h"

namespace platform {
namespace {
namespace FILE_LOCAL {

constexpr int kColumns = TextScreen::kColumns;
constexpr int kRows = TextScreen::kRows;
// PC colour number to ANSI colour number.
constexpr char kAnsiColour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
// Up to this many unchanged cells in the current colour are rewritten rather
// than jumped over: cheaper than a cursor move.
constexpr int kMaxGapFill = 4;

int index(int column, int row) { return (row - 1) * kColumns + (column - 1); }

void move_cursor(std::string& out, int column, int row) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

// Symbols some terminals draw double width; after one the cursor is not trusted.
bool width_uncertain(char32_t u) { return u >= 0x2600 && u <= 0x27BF; }

void put_cell(ShownScreen& shown, const Cell& cell, int column, int row, std::string& out) {
  if (shown.attr != cell.attr) {
    out += shown.rgb == kDefaultRgbPalette ? sgr_for_attribute(cell.attr, shown.ice)
                                           : sgr_for_attribute(cell.attr, shown.rgb, shown.ice);
    shown.attr = cell.attr;
  }
  char32_t u = cp437_to_unicode(cell.ch);
  append_utf8(out, u);
  shown.cells[index(column, row)] = cell;
  // At the right edge the terminal's cursor waits to wrap; place it afresh.
  bool known = column < std::min(kColumns, shown.term_columns) && !width_uncertain(u);
  shown.column = known ? column + 1 : 0;
  shown.row = known ? row : 0;
}

// True when the cells from shown.column up to (not including) column can be
// rewritten in the current colour to reach column on the same row.
bool gap_fillable(const ShownScreen& shown, int column, int row) {
  if (shown.row != row || shown.column <= 0 || shown.column > column ||
      column - shown.column > kMaxGapFill)
    return false;
  for (int c = shown.column; c < column; ++c) {
    const Cell& cell = shown.cells[index(c, row)];
    if (cell.attr != shown.attr || width_uncertain(cp437_to_unicode(cell.ch))) return false;
  }
  return true;
}

// PC colour of a CGA graphics colour 0-3: palette 0 in mode 4, greys in mode 5.
constexpr uint8_t kCgaPalette0[4] = {0, 2, 4, 6};
constexpr uint8_t kCgaGreys[4] = {0, 8, 7, 15};

uint8_t graphics_attribute(const TextScreen& screen, uint8_t attr) {
  if (screen.video_mode == 6) return (attr & 1) ? (screen.cga_colour & 15) : 0;
  const uint8_t c = attr & 3;
  return screen.video_mode == 5 ? kCgaGreys[c] : (c == 0 ? 0 : kCgaPalette0[c]);
}

}  // namespace FILE_LOCAL
}  // namespace

std::string_view graphics_mode_note(int mode) {
  switch (mode) {
    case 4:
      return " Graphics mode 4: 320 x 200, 4 colours ";
    case 5:
      return " Graphics mode 5: 320 x 200, 4 greys ";
    case 6:
      return " Graphics mode 6: 640 x 200, 2 colours ";
    default:
      return {};
  }
}

Cell displayed_cell(const TextScreen& screen, int column, int row) {
  const Cell& cell = screen.at(column, row);
  if (!screen.graphics_mode()) return cell;
  if (row == FILE_LOCAL::kRows) {
    const std::string_view note = graphics_mode_note(screen.video_mode);
    const size_t i = static_cast<size_t>(column - 1);
    return Cell{static_cast<uint8_t>(i < note.size() ? note[i] : ' '), 0x70};
  }
  return Cell{cell.ch, FILE_LOCAL::graphics_attribute(screen, cell.attr)};
}

std::string sgr_for_attribute(uint8_t attr, bool ice) {
  std::string s = "\x1b[0;";
  if (attr & 0x08) s += "1;";
  if ((attr & 0x80) && !ice) s += "5;";
  s += '3';
  s += FILE_LOCAL::kAnsiColour[attr & 7];
  s += (attr & 0x80) && ice ? ";10" : ";4";
  s += FILE_LOCAL::kAnsiColour[(attr >> 4) & 7];
  s += 'm';
  return s;
}

std::string sgr_for_attribute(uint8_t attr, const RgbPalette& palette, bool ice) {
  auto level = [](uint8_t v) { return std::to_string(std::min<int>(v, 63) * 255 / 63); };
  auto colour = [&](const char* lead, const Rgb& c) {
    return std::string(lead) + level(c.r) + ';' + level(c.g) + ';' + level(c.b);
  };
  const int background = ice ? (attr >> 4) & 15 : (attr >> 4) & 7;
  std::string s = "\x1b[0;";
  if ((attr & 0x80) && !ice) s += "5;";
  s += colour("38;2;", palette[attr & 15]) + ';' + colour("48;2;", palette[background]);
  s += 'm';
  return s;
}

ViewLayout view_layout(const TextScreen& screen, int term_rows, int term_columns) {
  ViewLayout v;
  term_rows = std::clamp(term_rows, 1, kViewRows);
  v.columns = std::clamp(term_columns, 1, FILE_LOCAL::kColumns);
  if (!screen.status_line_shown) {
    v.rows = std::min(term_rows, FILE_LOCAL::kRows);
  } else if (term_rows >= kViewRows) {
    v.status_row = FILE_LOCAL::kRows + 1;
  } else {
    v.rows = std::max(0, std::min(term_rows, FILE_LOCAL::kRows) - TextScreen::kStatusRows);
    v.status_row = v.rows + 1;
  }
  // Whatever is being typed stays in view: the rows and columns around the cursor.
  if (v.rows > 0)
    v.first_row = std::clamp(screen.cursor_row() - v.rows + 1, 1, FILE_LOCAL::kRows - v.rows + 1);
  v.first_column =
      std::clamp(screen.cursor_column() - v.columns + 1, 1, FILE_LOCAL::kColumns - v.columns + 1);
  return v;
}

namespace {
namespace FILE_LOCAL {

// The cell a view shows at a terminal row and column.
Cell view_cell(const TextScreen& screen, const ViewLayout& v, int column, int row) {
  if (v.status_row > 0 && row >= v.status_row && row < v.status_row + TextScreen::kStatusRows)
    return screen.status_at(v.first_column + column - 1, row - v.status_row + 1);
  if (row > v.rows) return Cell{};
  return displayed_cell(screen, v.first_column + column - 1, v.first_row + row - 1);
}

}  // namespace FILE_LOCAL
}  // namespace

void render_update(ShownScreen& shown, const TextScreen& screen, std::string& out) {
  size_t start = out.size();
  bool full = !shown.valid;
  // A new palette recolours every cell; a terminal without 24-bit colour keeps its own.
  if (shown.true_colour && screen.rgb_palette != shown.rgb) {
    shown.rgb = screen.rgb_palette;
    full = true;
  }
  if (screen.ice_colours != shown.ice) {
    shown.ice = screen.ice_colours;
    full = true;
  }
  if (full) {
    shown.attr = -1;
    shown.column = shown.row = 0;
    shown.bells = screen.bells;
  }
  const ViewLayout v = view_layout(screen, shown.term_rows, shown.term_columns);
  const int rows = std::clamp(shown.term_rows, 1, kViewRows);
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= v.columns; ++column) {
      const Cell cell = FILE_LOCAL::view_cell(screen, v, column, row);
      if (!full && shown.cells[FILE_LOCAL::index(column, row)] == cell) continue;
      if (out.size() == start) out += "\x1b[?25l";  // no cursor flicker while drawing
      if (shown.row != row || shown.column != column) {
        if (FILE_LOCAL::gap_fillable(shown, column, row)) {
          for (int c = shown.column; c < column; ++c)
            FILE_LOCAL::put_cell(shown, shown.cells[FILE_LOCAL::index(c, row)], c, row, out);
        } else {
          FILE_LOCAL::move_cursor(out, column, row);
        }
        shown.column = column;
        shown.row = row;
      }
      FILE_LOCAL::put_cell(shown, cell, column, row, out);
    }
  }
  shown.valid = true;
  bool drew = out.size() != start;
  const int column = screen.cursor_column() - v.first_column + 1;
  const int row = screen.cursor_row() - v.first_row + 1;
  const bool cursor_shown = row >= 1 && row <= v.rows && column >= 1 && column <= v.columns;
  if (cursor_shown && (shown.column != column || shown.row != row)) {
    FILE_LOCAL::move_cursor(out, column, row);
    shown.column = column;
    shown.row = row;
  }
  if (drew) out += "\x1b[?25h";
  if (screen.bells != shown.bells) {
    out += '\a';  // however many came since the last look, one ring
    shown.bells = screen.bells;
  }
}

}  // namespace platform

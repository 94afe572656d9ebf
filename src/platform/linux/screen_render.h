#pragma once
// The bytes that bring a host terminal (xterm-like, UTF-8) from what it shows
// to what a TextScreen holds: only changed cells are written, colours as ANSI
// SGR, the cursor left where the screen has it. Pure: no I/O.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_screen.h"

namespace platform {

// The most rows a view uses: the caller's 25 and the status line below.
inline constexpr int kViewRows = TextScreen::kRows + TextScreen::kStatusRows;

// What the terminal is known to show, cell by cell at the terminal's own rows
// and columns.
struct ShownScreen {
  std::array<Cell, size_t{TextScreen::kColumns} * kViewRows> cells{};
  bool valid = false;  // false: contents unknown, everything is drawn
  int attr = -1;       // colour the terminal writes in; -1 unknown
  int column = 0;      // terminal cursor, 1-based; 0 unknown
  int row = 0;
  int bells = 0;  // bells of the screen already rung
  // The terminal takes 24-bit colour: a changed rgb_palette is shown.
  bool true_colour = false;
  RgbPalette rgb = kDefaultRgbPalette;  // palette the cells were drawn in
  bool ice = false;                     // the blink bit was drawn as a bright background
  // The terminal's size (rows past 27 and columns past 80 are not used).
  int term_rows = TextScreen::kRows;
  int term_columns = TextScreen::kColumns;
};

// Where a view puts what: the caller's rows first_row.. (rows of them) from
// the terminal's top, columns first_column.. (columns of them), and the status
// line's two rows from status_row (0: not shown). With room the status line
// goes below the 25 rows; without, on the terminal's last rows (over rows
// 24-25 on a terminal of 25 or 26), with the rows around the cursor above it.
struct ViewLayout {
  int first_row = 1, rows = TextScreen::kRows;
  int first_column = 1, columns = TextScreen::kColumns;
  int status_row = 0;
};
ViewLayout view_layout(const TextScreen& screen, int term_rows, int term_columns);

// The SGR sequence for a PC attribute: ANSI colour order, bright as bold,
// blink as SGR 5, or with iCE colours as a bright background.
std::string sgr_for_attribute(uint8_t attr, bool ice = false);
// The same in 24-bit colour from the palette's values.
std::string sgr_for_attribute(uint8_t attr, const RgbPalette& palette, bool ice = false);

// What the monitor shows for a cell. In a CGA graphics mode the text is drawn
// in the mode's few colours on black, as the BIOS draws it there, and the
// bottom row is a note of the mode.
Cell displayed_cell(const TextScreen& screen, int column, int row);
// The note, for modes 4-6.
std::string_view graphics_mode_note(int mode);

// Appends what turns `shown` into `screen` and updates `shown` to match.
void render_update(ShownScreen& shown, const TextScreen& screen, std::string& out);

}  // namespace platform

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

// What the terminal is known to show.
struct ShownScreen {
  std::array<Cell, size_t{TextScreen::kColumns} * TextScreen::kRows> cells{};
  bool valid = false;  // false: contents unknown, everything is drawn
  int attr = -1;       // colour the terminal writes in; -1 unknown
  int column = 0;      // terminal cursor, 1-based; 0 unknown
  int row = 0;
  int bells = 0;  // bells of the screen already rung
  // The terminal takes 24-bit colour: a changed rgb_palette is shown.
  bool true_colour = false;
  RgbPalette rgb = kDefaultRgbPalette;  // palette the cells were drawn in
  // The terminal's size. Smaller than 80x25: the status rows 24-25 go on its
  // last two rows, rows from the top fill what is left above them, and
  // columns past its width are not drawn.
  int term_rows = TextScreen::kRows;
  int term_columns = TextScreen::kColumns;
  // The layout drawn: the status rows at the bottom, or (the status line off)
  // the rows from the top down to the terminal's last.
  bool status_at_bottom = true;
};

// The terminal row that shows screen row `row`; 0 when it is not shown.
int terminal_row(const ShownScreen& shown, int row);

// The SGR sequence for a PC attribute: ANSI colour order, bright as bold,
// blink as SGR 5.
std::string sgr_for_attribute(uint8_t attr);
// The same in 24-bit colour from the palette's values.
std::string sgr_for_attribute(uint8_t attr, const RgbPalette& palette);

// What the monitor shows for a cell. In a CGA graphics mode the text is drawn
// in the mode's few colours on black, as the BIOS draws it there, and the
// bottom row is a note of the mode.
Cell displayed_cell(const TextScreen& screen, int column, int row);
// The note, for modes 4-6.
std::string_view graphics_mode_note(int mode);

// Appends what turns `shown` into `screen` and updates `shown` to match.
void render_update(ShownScreen& shown, const TextScreen& screen, std::string& out);

}  // namespace platform

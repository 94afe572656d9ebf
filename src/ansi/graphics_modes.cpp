#include "ansi/graphics_modes.h"

#include "door.h"

namespace ansi {
namespace {
namespace FILE_LOCAL {

// What the BIOS mode set does to the screen: a new mode, every cell blank
// (a graphics mode starts black), the cursor at the top left. The text the
// door writes afterwards still lands on the screen, as the BIOS draws it.
void set_graphics_mode(Door& door, int mode) {
  platform::TextScreen& s = door.screen;
  s.video_mode = static_cast<uint8_t>(mode);
  for (int row = 1; row <= platform::TextScreen::kRows; ++row)
    for (int column = 1; column <= platform::TextScreen::kColumns; ++column)
      s.put(column, row, platform::Cell{' ', 0x07});
  s.set_cursor_absolute(1, 1);
  // Palette 0; the background register black, or in mode 6 the drawing colour white.
  s.cga_palette = 0;
  s.cga_colour = mode == kCgaHiresMode ? 15 : 0;
}

}  // namespace FILE_LOCAL
}  // namespace

void set_cga_colour_mode(Door& door) { FILE_LOCAL::set_graphics_mode(door, kCgaColourMode); }
void set_cga_grey_mode(Door& door) { FILE_LOCAL::set_graphics_mode(door, kCgaGreyMode); }
void set_cga_hires_mode(Door& door) { FILE_LOCAL::set_graphics_mode(door, kCgaHiresMode); }

void set_text_mode(Door& door, int mode) {
  if (mode < 0 || mode > 3) return;
  platform::TextScreen& s = door.screen;
  s.video_mode = static_cast<uint8_t>(mode);
  s.set_window(1, 1, platform::TextScreen::kColumns, platform::TextScreen::kRows);
  s.clear();
}

}  // namespace ansi

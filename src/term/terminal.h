#pragma once
// Colour, cursor and clear operations on both screens at once: the local
// screen changes directly, the caller gets the sequence for its terminal.
#include <array>
#include <cstdint>

struct Door;

namespace term {

// PC colour number to ANSI colour digit; its own inverse.
inline constexpr std::array<uint8_t, 8> ansi_colour_order{0, 4, 2, 6, 1, 5, 3, 7};

void set_foreground(Door& door, uint8_t colour);
void set_background(Door& door, uint8_t colour);
void low_intensity(Door& door);
void high_intensity(Door& door);
// Sends the change from sent_attribute to text_attribute, if any.
void send_attribute(Door& door);
// Moves both cursors; column and row are 1-based and clamped to the screen.
void goto_xy(Door& door, uint8_t column, uint8_t row);
// goto_xy for drawing code that works out places in int.
inline void goto_at(Door& door, int column, int row) {
  goto_xy(door, static_cast<uint8_t>(column), static_cast<uint8_t>(row));
}
void clear_screen(Door& door);
void clear_to_eol(Door& door);
// Writes the character count times through standard output.
void repeat_char(Door& door, uint8_t character, uint8_t count);

// For an ANSI caller, what an AVATAR command in the door's own output did to
// the local screen (an AVATAR caller gets the command itself): the cursor's
// place, a rectangle of cells repainted as the local screen has them (cursor
// and colour put back afterwards; the bottom right cell is never written
// where it would scroll), full-width rows top..bottom scrolled by lines,
// a character deleted at the cursor, the screen cleared, insert mode.
void send_local_cursor(Door& door);
void send_local_area(Door& door, int left, int top, int right, int bottom);
void send_scroll_lines(Door& door, int top, int bottom, int lines, bool up);
void send_delete_char(Door& door);
// The screen cleared: ANSI for an ANSI caller, colour 3 and the form feed
// for a plain one.
void send_screen_clear(Door& door);
void send_clear_to_eol(Door& door);
void send_insert_mode(Door& door, bool on);

}  // namespace term

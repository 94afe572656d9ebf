#pragma once
// The help screen (three pages of text and pictures, then exit code 254) and
// the boxed warnings of the caller's last minutes.
#include <cstdint>
#include <string_view>

struct Door;

namespace door {

// Shows the three pages, each ended by a key, and ends the program with 254.
// Before start-up it is the sysop's alone; afterwards its texts reach the
// caller too, while pictures and fades stay on the local screen.
[[noreturn]] void show_help_screen(Door& door);

// The text drawn in a bright sweep from left to right, left in dark grey; a
// waiting key (left unread) makes the rest of the sweep run without pauses.
void sweep_text(Door& door, int column, int row, std::string_view text);

// Fades the local colours towards black in steps k = start, start + increment,
// ... up to end (each colour less k / steps of itself), clears the screen and
// puts the colours back.
void fade_out(Door& door, int steps, int start, int end, int increment);

// A small figure walking down the screen's edges until a key is waiting; the
// key is left waiting.
void walking_figure(Door& door);

// The call watch's warning of the caller's last minutes: a box at the top of
// the screen at 2 and 1 minutes left, and a farewell at 0.
void time_warning(Door& door, uint16_t minutes_left);

}  // namespace door

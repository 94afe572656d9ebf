#pragma once
// The video mode switches an animation line can ask for: the three CGA
// graphics modes and the four text modes. Only the local screen changes;
// nothing is sent to the caller.
struct Door;

namespace ansi {

inline constexpr int kCgaColourMode = 4;  // 320 x 200, 4 colours
inline constexpr int kCgaGreyMode = 5;    // 320 x 200, 4 greys
inline constexpr int kCgaHiresMode = 6;   // 640 x 200, 2 colours

void set_cga_colour_mode(Door& door);
void set_cga_grey_mode(Door& door);
void set_cga_hires_mode(Door& door);
// Text modes 0-3 (40 or 80 columns, black and white or colour): the window
// back to the whole screen, which is cleared. The local screen has 80
// columns in all four.
void set_text_mode(Door& door, int mode);

}  // namespace ansi

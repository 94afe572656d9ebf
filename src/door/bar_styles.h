#pragma once
// Animated bars: what ANIMATE.DAT says about the current menu, and the four
// styles that move while the door waits for a key (scrolling text, a wave
// over the bar, a pulse of the bar, an ANSI animation file).
#include <cstdint>
#include <string_view>

#include "door/menu_loop.h"

struct Door;

namespace door {

inline constexpr const char* kAnimationFile = "ANIMATE.DAT";
// How long each style's frame waits; a key ends the wait at once.
inline constexpr int kMarqueeFrameMs = 83;
inline constexpr int kWaveFrameMs = 30;
inline constexpr int kPulseFrameMs = 100;
inline constexpr int kAnsiFrameMs = 100;

// A key as a frame routine leaves it: both 0 when none was read.
struct FrameKey {
  uint8_t key_char = 0;
  uint8_t extended_code = 0;
};

// The ANIMATE.DAT record of the current menu into door.menu->bars.settings:
// style 1 in 0 on 0 without the file; the last record's settings when no
// record names the menu.
void load_bar_style(Door& door);
// Sets up the style's run state once the menu is first drawn; style 3 opens
// its animation file.
void start_bar_style(Door& door);
// True when the style's frame routines read the keys (a menu marked animated
// with a style they know); every other bar is read for by the loop.
bool bar_animated(const Door& door);
// True when the loop itself draws the bar.
bool still_bar(const Door& door);
// The wave starts again at the label's start, moving right.
void reset_wave(Door& door);
// Closes the style-3 animation file; the hand-off does it before it writes.
void close_bar_style(Door& door);

// One pass's frame of the menu's style; the key it read (if any) lands in
// state.key_char and state.extended_code.
void bar_style_frame(Door& door, MenuLoopState& state);

// The style-0 line for the next frame: back to line 1 after line 6 or at an
// empty line; the text with one blank appended.
std::string marquee_line(Door& door);
FrameKey marquee_frame(Door& door, std::string_view text);
FrameKey wave_frame(Door& door, int column, int row, std::string_view label);
FrameKey pulse_frame(Door& door, int column, int row, std::string_view label);
FrameKey ansi_animation_frame(Door& door, int column, int row);

}  // namespace door

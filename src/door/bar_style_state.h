#pragma once
// The bar style of the current menu and the run state of its animation, kept
// between frames so that an animation goes on where a key stopped it.
#include <cstdint>

#include "platform/dos_fs.h"
#include "records/animate_record.h"

// What the frames learn of the caller's line from its queue: how fast it
// drains while it is behind.
struct LinePace {
  // Bytes a second the line was timed at while it was behind (or its known
  // speed); 0 while it has kept up with the animation.
  double bytes_per_second = 0;
  bool asked_speed = false;  // the port was asked for its speed
  bool told = false;         // and knew it: bytes_per_second is that
  double wire_ms = 0;        // when the modem will have taken all sent so far
  uint64_t wire_sent = 0;    // door.link.sent counted into wire_ms
  bool looked = false;       // a look belongs to the current run of frames
  uint64_t look_ms = 0;
  uint64_t look_sent = 0;  // door.link.sent then, or once what went right after it was sent
  // The last look that found the line empty, and door.link.sent then.
  bool seen_empty = false;
  uint64_t empty_ms = 0;
  uint64_t empty_sent = 0;
  bool busy = false;  // a later look found the line busy since
  // The line fell behind before it was timed: frames wait until it empties,
  // so that the next drain times it.
  bool timing = false;
};

struct BarStyleState {
  AnimationRecord settings;  // the ANIMATE.DAT record in force

  // Style 0: the text line shown (1-6), the column of its first visible
  // character, and how many characters have gone out at the left end.
  int line_index = 1;
  int position = 0;
  int scrolled = 0;

  // Style 1: the wave's place in the label (from 1) and its direction.
  int wave_position = 1;
  bool wave_left = false;

  // Style 2: 0 until the first frame, then 1-7; never reset during the run.
  int phase = 0;

  // Style 3: the animation file, open for the run, and the colours the
  // previous line left in force.
  platform::DosFile animation;
  uint16_t frame_foreground = 15;
  uint16_t frame_background = 0;
  int last_drawn = 0;  // the item style 3 last drew the bar on; 0: none

  // What the last frame drawn sent the caller: while more than this waits on
  // the line, frames are held.
  uint64_t frame_bytes = 0;
  uint64_t last_frame_bytes = 0;  // of the last frame alone, where frame_bytes
                                  // counts frames drawn at one instant as one
  uint64_t frame_end = 0;         // door.link.sent when the last frame was drawn
  uint64_t frame_end_ms = 0;
  LinePace pace;

  uint8_t style() const { return settings.bar_style(); }
};

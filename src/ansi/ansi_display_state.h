#pragma once
// The local ANSI display's run-wide state: what the animation lines' colour
// codes and music leave for the lines after them.
#include <cstdint>

// The music player's settings; a tune that changes them leaves them changed
// for the next one.
struct MusicState {
  int octave = 4;            // 1-7; C of octave o is 2^(o + 4) Hz
  double tempo = 30;         // a quarter of the beats per minute (T120)
  double style = 7.0 / 8.0;  // the part of a note's time it sounds
  // Sounding time of a note without a length of its own, in whole ms. Until
  // the first L it is the time of L4 at the start tempo, so that a tune
  // without L is still heard.
  uint32_t length_ms = 437;
};

struct AnsiDisplayState {
  bool bold = false;  // colour code 1, until a 0
  MusicState music;
};

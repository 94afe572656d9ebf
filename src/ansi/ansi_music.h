#pragma once
// ANSI music: the note commands between ESC [ M F (or B) and the character
// 14, played on the local PC speaker, note by note, before it returns.
#include <cstdint>
#include <string_view>

#include "ansi/ansi_display_state.h"

struct Door;

namespace ansi {

inline constexpr size_t kMusicTextMax = 254;

// Plays the text with door.ansi->music; notes and rests are sleeps. A call
// that is gone (hang-up signal, carrier lost) stops the tune, so that the
// end of the program is not held up.
void play_ansi_music(Door& door, std::string_view text);

// Sounding time in whole ms of a length value n (1-64) under tempo and style.
uint32_t note_time_ms(const MusicState& music, int n);
// Frequency in Hz of semitone k (0-11, from C) in the octave.
unsigned note_frequency(int octave, int semitone);

}  // namespace ansi

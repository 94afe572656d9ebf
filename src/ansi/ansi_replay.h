#pragma once
// The local ANSI interpreter of the animations: carries out the escape
// sequences of one line on the local screen only (cursor, clears, colours,
// video modes, music) and reports the colours its colour codes left for the
// line's last plain character. Plain characters are not shown here: the
// door's own output has already put the line on both screens.
#include <cstdint>
#include <string_view>

struct Door;

namespace ansi {

inline constexpr size_t kReplayTextMax = 255;

// foreground and background come in as the caller's colours and go out as
// the colours tracked (from 0 and 0) when the last plain character was
// consumed; a line without plain characters leaves them as they came.
void ansi_replay(Door& door, std::string_view text, uint16_t& foreground, uint16_t& background);

}  // namespace ansi

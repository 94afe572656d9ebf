#pragma once
// Shows the door's own output on the local screen as the caller's terminal
// shows it: AVATAR commands executed by the filter, ANSI by the echo.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "term/avatar_filter.h"

struct Door;

namespace term {

// Shows one byte on the local screen, interpreting ANSI sequences.
void local_echo(Door& door, uint8_t byte);
// local_echo for each byte of a run, with plain text put straight on the screen.
void local_echo_run(Door& door, std::string_view bytes);

// The bytes a stage ahead of the echo acts on: byte b when classes[b] & mask.
// All of them are a backtick or below ESC.
struct RunStops {
  const uint8_t* classes = nullptr;
  uint8_t mask = 0;
  bool backtick = false;  // the backtick is one
};
// local_echo_run up to the first of the stops, which is left for the stages;
// the bytes taken.
size_t local_echo_run_to_stop(Door& door, std::string_view bytes, const RunStops& stops);

// What both the filter and the echo do to the local screen: a colour set
// that the caller's terminal now has as well, and one byte written as the
// console writes it (in insert mode the line makes room first).
void echo_set_attribute(Door& door, uint8_t attribute);

// The caller's terminal is of the xterm kind (spoken to in UTF-8), not an
// AVATAR one.
bool xterm_caller(Door& door);
// For such a caller: each byte sent (when send) and shown in turn, with the
// line that a glyph ends in the last column ended for it at once, and the
// cursor homed after ESC [ 2 J, as a BBS terminal has them.
void echo_send_xterm(Door& door, std::string_view bytes, bool send);
// echo_send_xterm up to the first of the stops; the bytes taken.
size_t echo_send_xterm_to_stop(Door& door, std::string_view bytes, bool send,
                               const RunStops& stops);
void echo_put(Door& door, uint8_t byte, bool insert);

}  // namespace term

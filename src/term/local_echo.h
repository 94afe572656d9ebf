#pragma once
// Shows the door's own output on the local screen as the caller's terminal
// shows it: AVATAR commands executed by the filter, ANSI by the echo.
#include <cstdint>
#include <string>

struct Door;

namespace term {

// Collects and executes AVATAR commands; returns the bytes the rest of the
// pipeline handles (0 to 2 of them).
std::string avatar_filter(Door& door, uint8_t byte);
// Shows one byte on the local screen, interpreting ANSI sequences.
void local_echo(Door& door, uint8_t byte);

}  // namespace term

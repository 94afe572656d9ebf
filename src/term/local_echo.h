#pragma once
// Shows the door's own output on the local screen as the caller's terminal
// shows it: AVATAR commands executed by the filter, ANSI by the echo.
#include <cstdint>
#include <string>
#include <string_view>

struct Door;

namespace term {

// Collects and executes AVATAR commands; returns the bytes the rest of the
// pipeline handles (0 to 2 of them).
std::string avatar_filter(Door& door, uint8_t byte);
// While no command is open, every byte but a command byte passes the filter
// unchanged.
bool avatar_filter_idle(const Door& door);
inline bool avatar_command_byte(uint8_t byte) { return byte == 12 || byte == 22 || byte == 25; }
// Shows one byte on the local screen, interpreting ANSI sequences.
void local_echo(Door& door, uint8_t byte);
// local_echo for each byte of a run, with plain text put straight on the screen.
void local_echo_run(Door& door, std::string_view bytes);

}  // namespace term

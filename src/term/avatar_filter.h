#pragma once
// The AVATAR filter: AVATAR/0 commands in the door's own output carried out
// on the local screen and passed on to the caller, as the commands
// themselves to an AVATAR caller and as what they did to an ANSI one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "term/avatar.h"

struct Door;

namespace term {

// Collects and executes AVATAR commands; returns the bytes the rest of the
// pipeline handles (0 to 2 of them).
std::string avatar_filter(Door& door, uint8_t byte);
// While no command is open and bytes start with a whole command: carries it
// out as avatar_filter would byte by byte, and returns its length; else 0.
// send says whether what it sends goes to the caller.
size_t avatar_take_command(Door& door, std::string_view bytes, bool send);
// Whether the command that bytes start with goes to the caller as it stands
// and nothing else is sent while it is carried out: so for an AVATAR caller,
// but for the clear screen and the repeat pattern.
bool avatar_sent_as_is(const Door& door, std::string_view bytes);
// While no command is open, every byte but a command byte passes the filter
// unchanged.
bool avatar_filter_idle(const Door& door);
constexpr bool avatar_command_byte(uint8_t byte) {
  return byte == avatar::kClearScreen || byte == avatar::kLead || byte == avatar::kRepeat;
}

}  // namespace term

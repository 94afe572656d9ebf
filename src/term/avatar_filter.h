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
// A whole command at the start of bytes while no command is open: its
// length (0 when there is none), and whether it goes to the caller as it
// stands with nothing else sent while it is carried out (so for an AVATAR
// caller, but for the clear screen and the repeat pattern).
struct AvatarCommandAt {
  size_t length = 0;
  bool as_is = false;
};
AvatarCommandAt avatar_command_at(const Door& door, std::string_view bytes);
// Carries out the command avatar_command_at found, as avatar_filter would
// byte by byte. send says whether what it sends goes to the caller.
void avatar_run_whole(Door& door, std::string_view command, bool send);
// While no command is open, every byte but a command byte passes the filter
// unchanged.
bool avatar_filter_idle(const Door& door);
constexpr bool avatar_command_byte(uint8_t byte) {
  return byte == avatar::kClearScreen || byte == avatar::kLead || byte == avatar::kRepeat;
}

}  // namespace term

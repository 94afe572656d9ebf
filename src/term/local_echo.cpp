#include "term/local_echo.h"

#include "door.h"

namespace term {

// Plain echo until the AVATAR and ANSI interpreters are in.
std::string avatar_filter(Door&, uint8_t byte) { return std::string(1, static_cast<char>(byte)); }

void local_echo(Door& door, uint8_t byte) { door.screen.write_char(byte); }

}  // namespace term

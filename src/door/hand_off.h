#pragma once
// The temporary RA menu that carries the caller's choice back to RA:
// TTMP<node>.MNU in RA's menu directory.
#include <string>
#include <string_view>

struct Door;

namespace door {

// RA's menu directory with its trailing backslash.
std::string menu_directory(Door& door);
// menu_directory + "TTMP" + node (at least two digits) + ".MNU".
std::string temp_menu_path(Door& door);

// Leaves TTMP<node>.MNU holding the current menu's header and a record that
// does nothing, so RA finds a valid temporary menu however the run ends.
void write_fallback_hand_off(Door& door);

// Writes the entries of the chosen key and a return to the current menu,
// writes the caller record back and ends the program with exit code 0.
[[noreturn]] void hand_off(Door& door, std::string_view hand_off_key);

}  // namespace door

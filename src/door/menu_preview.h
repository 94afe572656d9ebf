#pragma once
// What tavisel-setup may use of the menu door: a menu's configuration loaded
// and its entries and bar drawn as the door draws them, without the loop.
#include <string>
#include <string_view>

#include "door/menu_load_result.h"

struct Door;

namespace door {

// The door's own directory, where TAVISEL.DAT is, with its trailing separator.
void set_menu_home(Door& door, const std::string& home);
// Loads menu_name (in upper case) as the door does at start.
MenuLoadResult load_menu_for_preview(Door& door, std::string_view menu_name);
// The screen file the loaded menu is drawn over.
std::string menu_screen_file(const Door& door);
// Draws every entry of the loaded menu, and the bar on the first place.
void draw_menu_entries(Door& door);

}  // namespace door

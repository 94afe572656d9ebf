#pragma once
#include <string>

#include "door/bar_style_state.h"
#include "door/menu_model.h"

// Run-wide values of the menu door.
struct MenuDoorState {
  std::string home_directory;  // the door's own directory, with its trailing separator
  bool jump_menu_available = false;
  std::string current_menu_name;  // from the top of RA's menu stack
  MenuModel model;                // the current menu, loaded once by the menu loop
  BarStyleState bars;             // its animated bar
};

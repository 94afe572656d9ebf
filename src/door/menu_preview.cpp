#include "door/menu_preview.h"

#include "door.h"
#include "door/menu_config.h"
#include "door/menu_door_state.h"
#include "door/menu_loop.h"

namespace door {

void set_menu_home(Door& door, const std::string& home) { door.menu->home_directory = home; }

MenuLoadResult load_menu_for_preview(Door& door, std::string_view menu_name) {
  return load_menu_configuration(door, menu_name);
}

std::string menu_screen_file(const Door& door) { return door.menu->model.screen_file; }

void draw_menu_entries(Door& door) {
  const MenuModel& model = door.menu->model;
  for (const MenuItem& item : model.items) draw_entry(door, item);
  if (int first = model.grid.item_at(1, 1); first != 0) draw_bar(door, model.item(first));
}

}  // namespace door

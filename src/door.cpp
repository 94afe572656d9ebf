#include "door.h"

#include "door/menu_door_state.h"

Door::Door() : menu_storage(std::make_unique<MenuDoorState>()), menu(*menu_storage) {}

Door::~Door() = default;

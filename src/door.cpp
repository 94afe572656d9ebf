#include "door.h"

#include "bbs/call_hooks.h"
#include "door/menu_door_state.h"

// The layers register upward here, where a door is made, so that every door
// (a test's too) has the call behind its terminal.
Door::Door() : menu_storage(std::make_unique<MenuDoorState>()), menu(*menu_storage) {
  bbs::install_call_hooks(*this);
}

Door::~Door() = default;

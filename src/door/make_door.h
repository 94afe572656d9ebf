#pragma once
// A whole door: the terminal's state with every upper layer's part made and
// the call registered behind the terminal.
#include <memory>

#include "door.h"

namespace door {

std::unique_ptr<Door> make_door();

}  // namespace door

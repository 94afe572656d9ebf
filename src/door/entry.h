#pragma once
// The program's run: from the command line to the menu.
#include <string>
#include <vector>

struct Door;

namespace door {

constexpr const char* kVersionText = "Tavisel 3.60";

// Runs the door for one caller. Never returns: every run ends by throwing
// ProgramEnd (or RunTimeError), which main turns into the exit sequence.
[[noreturn]] void run_menu_door(Door& door, const std::vector<std::string>& args);

// The RA menu the caller came from: the entry of RA's menu stack its pointer
// names, empty when the pointer is outside 1 to 50.
std::string menu_from_stack(const Door& door);

}  // namespace door

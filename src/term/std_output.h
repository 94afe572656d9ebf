#pragma once
// The program's standard output. Before the door text device is installed it
// is the sysop's console (the local screen, or standard error when headless);
// afterwards every write goes through the door's output pipeline.
#include <string_view>

struct Door;

namespace term {

void std_write(Door& door, std::string_view text);
void std_writeln(Door& door, std::string_view text = {});

// Writes to the sysop's console only: the local screen and, when headless,
// the console stream. Never reaches the caller.
void console_write(Door& door, std::string_view text);
// Writes to the local screen alone, as a tool draws its own picture there:
// neither the caller nor the console's messages get it.
void local_write(Door& door, std::string_view text);

}  // namespace term

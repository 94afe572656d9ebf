#pragma once
// The music menu: the ANSI music files (*.MUS) in a directory, listed by name
// in a box; the chosen one is sent to the caller, whose terminal plays it.
#include <string>
#include <vector>

struct Door;

namespace door {

// The names the menu lists for the files of `directory` (with its trailing
// separator): the .MUS files without their extension, at most 100, sorted
// byte by byte.
std::vector<std::string> music_list(Door& door, const std::string& directory);

// Lists the tunes, and sends the chosen one with show_file; returns after it
// or after Esc.
void open_music_menu(Door& door, const std::string& directory);

}  // namespace door

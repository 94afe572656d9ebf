#pragma once
// Names of the PC colours and of the bar styles, as the description writes them.
#include <optional>
#include <string>
#include <string_view>

namespace setup {

// "black" ... "white" for 0-15; empty for any other number.
std::string colour_name(int colour);
// The colour a name stands for, case-blind, spaces optional ("Light Red",
// "lightred"); "gray" for "grey" too. nullopt for an unknown name.
std::optional<int> colour_by_name(std::string_view name);

// "scrolling text", "wave", "pulse", "ansi file" for 0-3; empty otherwise.
std::string bar_style_name(int style);
std::optional<int> bar_style_by_name(std::string_view name);

}  // namespace setup

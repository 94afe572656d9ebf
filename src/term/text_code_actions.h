#pragma once
// What the RA codes hand to other parts of the door: a text file to show
// and a command to run.
#include <string_view>

struct Door;

namespace term {

// Shows the text file named by Ctrl-K "!". Outside a display it is shown with
// the abort keys "sS" and the more prompt on; named inside a running display,
// with no abort keys and that display's more-prompt setting.
void show_text_code_file(Door& door, std::string_view name);

// Runs the command collected by Ctrl-X, with the local screen saved, cleared
// and restored around it.
void run_text_code_command(Door& door, std::string_view command);

}  // namespace term

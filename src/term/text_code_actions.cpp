#include "term/text_code_actions.h"

#include "door.h"

namespace term {

// The screen file display is wired in through the hook until it is built;
// without one the code shows nothing.
void show_text_code_file(Door& door, std::string_view name) {
  if (door.codes.hooks.show_file) door.codes.hooks.show_file(door, name);
}

// The program runner is wired in through the hook until it is built; without
// one the command is dropped. Around the run it will save the whole local
// screen (save_screen 1, 1, 80, 25), clear the local screen only, run the
// command with RA's star codes expanded, and restore the screen.
void run_text_code_command(Door& door, std::string_view command) {
  if (door.codes.hooks.run_command) door.codes.hooks.run_command(door, command);
}

}  // namespace term

#include "term/text_code_actions.h"

#include "door.h"
#include "term/show_file.h"

namespace term {

// Inside a running display the file is nested: no abort keys of its own and
// the running display's more setting.
void show_text_code_file(Door& door, std::string_view name) {
  if (door.codes.hooks.show_file) return door.codes.hooks.show_file(door, name);
  const bool nested = door.display.display_running;
  show_file(door, name, nested ? "" : "sS", nested ? door.display.display_more : true);
}

// The program runner is wired in through the hook until it is built; without
// one the command is dropped. Around the run it will save the whole local
// screen (save_screen 1, 1, 80, 25), clear the local screen only, run the
// command with RA's star codes expanded, and restore the screen.
void run_text_code_command(Door& door, std::string_view command) {
  if (door.codes.hooks.run_command) door.codes.hooks.run_command(door, command);
}

}  // namespace term

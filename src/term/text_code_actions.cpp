#include "term/text_code_actions.h"

#include "door.h"
#include "term/door_device.h"
#include "term/show_file.h"

namespace term {

// Inside a running display the file is nested: no abort keys of its own and
// the running display's more setting.
void show_text_code_file(Door& door, std::string_view name) {
  if (door.codes.hooks.show_file) return door.codes.hooks.show_file(door, name);
  const bool nested = door.display.display_running;
  show_file(door, name, nested ? "" : "sS", nested ? door.display.display_more : true);
}

// The command runs with the local screen saved and cleared (the caller's
// screen stays as it is) and put back afterwards.
void run_text_code_command(Door& door, std::string_view command) {
  if (door.codes.hooks.run_command) return door.codes.hooks.run_command(door, command);
  ScreenSave screen = save_screen(door, 1, 1, 80, 25);
  door.screen.clear();
  if (door.hooks.run_program) door.hooks.run_program(door, command);
  restore_screen(door, screen);
}

}  // namespace term

#include "term/std_output.h"

#include <string>

#include "door.h"
#include "platform/cp437.h"
#include "term/door_device.h"

namespace term {

void console_write(Door& door, std::string_view text) {
  door.screen.write(text);
  if (door.dev.view) door.dev.view->render(door.screen);
  if (door.dev.view && door.dev.view->keep_message(text)) return;
  if (door.dev.console_out) {
    const std::string utf8 = door.dev.console_out_utf8
                                 ? platform::cp437_to_utf8(text, platform::Cp437Controls::keep)
                                 : std::string();
    door.dev.console_out(door.dev.console_out_utf8 ? std::string_view(utf8) : text);
  }
}

void local_write(Door& door, std::string_view text) { door.screen.write(text); }

void std_write(Door& door, std::string_view text) {
  if (door.device.installed)
    door_write(door, text);
  else
    console_write(door, text);
}

// One write call, line end included, as one hand-over.
void std_writeln(Door& door, std::string_view text) {
  std::string line(text);
  line += "\r\n";
  std_write(door, line);
}

}  // namespace term

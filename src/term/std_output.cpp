#include "term/std_output.h"

#include <ostream>

#include "door.h"

namespace term {

void console_write(Door& door, std::string_view text) {
  door.screen.write(text);
  if (door.dev.view) {
    door.dev.view->render(door.screen);
  } else if (door.dev.console_stream) {
    door.dev.console_stream->write(text.data(), static_cast<std::streamsize>(text.size()));
    door.dev.console_stream->flush();
  }
}

void std_write(Door& door, std::string_view text) { console_write(door, text); }

void std_writeln(Door& door, std::string_view text) {
  std_write(door, text);
  std_write(door, "\r\n");
}

}  // namespace term

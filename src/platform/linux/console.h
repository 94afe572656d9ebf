#pragma once
// The sysop's console: keyboard and screen on a terminal device.
#include <memory>
#include <string>

#include "platform/console_view.h"
#include "platform/local_keyboard.h"

namespace platform {

struct Console {
  std::unique_ptr<LocalKeyboard> keyboard;
  std::unique_ptr<ConsoleView> view;
};

// Opens "tty" (the controlling terminal) or a terminal device path. The
// descriptor stays open for the rest of the process. Empty on failure, with
// the reason in error.
Console open_console(const std::string& device, std::string& error);

// True when the controlling terminal exists and is the terminal on standard
// input or output (the caller's line when the link is stdio).
bool controlling_terminal_is_stdio();
bool controlling_terminal_exists();

}  // namespace platform

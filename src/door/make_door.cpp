#include "door/make_door.h"

#include "ansi/ansi_display_state.h"
#include "bbs/call_hooks.h"
#include "bbs/call_watch_state.h"
#include "bbs/hot_key_state.h"
#include "bbs/language_state.h"
#include "bbs/settings.h"
#include "bbs/status_state.h"
#include "door/menu_door_state.h"
#include "tools/chat_state.h"

namespace door {

// The one place the upper parts are made, so that the program, the setup tool,
// the tests and the benchmarks run the same door.
std::unique_ptr<Door> make_door() {
  auto door = std::make_unique<Door>();
  door->settings = std::make_shared<Settings>();
  door->hot = std::make_shared<HotKeyState>();
  door->lang = std::make_shared<LanguageState>();
  door->watch = std::make_shared<WatchState>();
  door->status = std::make_shared<StatusState>();
  door->chat = std::make_shared<ChatState>();
  door->ansi = std::make_shared<AnsiDisplayState>();
  door->menu = std::make_shared<MenuDoorState>();
  bbs::install_call_hooks(*door);
  return door;
}

}  // namespace door

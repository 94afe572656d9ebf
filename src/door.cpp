#include "door.h"

#include "ansi/ansi_display_state.h"
#include "bbs/call_hooks.h"
#include "bbs/call_watch_state.h"
#include "bbs/hot_key_state.h"
#include "bbs/language_state.h"
#include "bbs/settings.h"
#include "bbs/status_state.h"
#include "door/menu_door_state.h"
#include "tools/chat_state.h"

// The layers register upward here, where a door is made, so that every door
// (a test's too) has the call behind its terminal.
Door::Door()
    : settings_storage(std::make_unique<Settings>()),
      settings(*settings_storage),
      hot_storage(std::make_unique<HotKeyState>()),
      hot(*hot_storage),
      lang_storage(std::make_unique<LanguageState>()),
      lang(*lang_storage),
      watch_storage(std::make_unique<WatchState>()),
      watch(*watch_storage),
      status_storage(std::make_unique<StatusState>()),
      status(*status_storage),
      chat_storage(std::make_unique<ChatState>()),
      chat(*chat_storage),
      ansi_storage(std::make_unique<AnsiDisplayState>()),
      ansi(*ansi_storage),
      menu_storage(std::make_unique<MenuDoorState>()),
      menu(*menu_storage) {
  bbs::install_call_hooks(*this);
}

Door::~Door() = default;

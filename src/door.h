#pragma once
// All run state of one door run, grouped by subsystem, and the platform
// devices it runs on. Operations are free functions taking Door& first.
#include <functional>
#include <iosfwd>
#include <memory>
#include <string_view>

#include "platform/clock.h"
#include "platform/console_view.h"
#include "platform/dos_fs.h"
#include "platform/local_keyboard.h"
#include "platform/process_runner.h"
#include "platform/serial_link.h"
#include "platform/speaker.h"
#include "platform/text_screen.h"
#include "platform/waiter.h"
#include "records/caller_record.h"
#include "records/ra_config.h"
#include "term/call_hooks.h"
#include "term/call_state.h"
#include "term/display_state.h"
#include "term/door_device_state.h"
#include "term/key_state.h"
#include "term/link_state.h"
#include "term/local_echo_state.h"
#include "term/terminal_state.h"
#include "term/text_code_state.h"

struct Devices {
  std::unique_ptr<platform::Clock> clock;
  std::unique_ptr<platform::Waiter> waiter;
  std::unique_ptr<platform::SerialLink> link;         // null: no caller's line
  std::unique_ptr<platform::LocalKeyboard> keyboard;  // null: headless
  std::unique_ptr<platform::ConsoleView> view;        // null: headless
  std::unique_ptr<platform::Speaker> speaker;
  std::unique_ptr<platform::ProcessRunner> runner;
  // Where console messages go when there is no view (standard error), and
  // whether what reads it takes UTF-8 rather than code page 437. A plain
  // function: a stream would set up the C++ locales at every start.
  std::function<void(std::string_view)> console_out;
  bool console_out_utf8 = false;
  // True once a hang-up signal (SIGHUP, SIGTERM, SIGINT) has come; the call
  // then ends as a lost carrier does. Empty: no signals are watched.
  std::function<bool()> hangup_requested;
  // Makes the caller's line for a driver port once start-up knows it (a serial
  // device named by the COM port); used when no link was given up front.
  std::function<std::unique_ptr<platform::SerialLink>(uint16_t port)> link_for_port;
  // Gives a local call the controlling terminal as keyboard and screen, when
  // it was held back because it might have been the caller's line.
  std::function<void()> open_local_console;
  // Run once when start-up knows the node number (a console socket whose
  // path holds %N waits for it).
  std::function<void()> node_known;
};

// Parts of the run state that only their own layer and those above it use,
// held apart from the rest so that a change to one rebuilds only what uses it.
// The upper layers' door factory (door::make_door) makes them; a door of the
// terminal alone has none.
struct Settings;          // bbs/settings.h
struct HotKeyState;       // bbs/hot_key_state.h
struct LanguageState;     // bbs/language_state.h
struct WatchState;        // bbs/call_watch_state.h
struct StatusState;       // bbs/status_state.h
struct ChatState;         // tools/chat_state.h
struct AnsiDisplayState;  // ansi/ansi_display_state.h
struct MenuDoorState;     // door/menu_door_state.h: the kit builds without the menu model

struct Door {
  Door() = default;
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  Devices dev;
  platform::DosFs fs;

  // BBS interface
  CallerRecord record;
  CallState call;
  DoorLayer layer;
  RaConfig config;
  RaModemConfig modem;

  // Remote terminal
  platform::TextScreen screen;
  LinkState link;
  TerminalState term;
  DoorDeviceState device;
  KeyState keys;
  EchoState echo;
  TextCodeState codes;
  DisplayState display;
  CallHooks hooks;  // what the terminal needs of the call, filled by the BBS layer

  // The parts held apart. Shared pointers, because each keeps the deleter of
  // the place that made it: this header and the terminal never need their types.
  std::shared_ptr<Settings> settings;
  std::shared_ptr<HotKeyState> hot;
  std::shared_ptr<LanguageState> lang;
  std::shared_ptr<WatchState> watch;
  std::shared_ptr<StatusState> status;
  std::shared_ptr<ChatState> chat;         // sysop tools
  std::shared_ptr<AnsiDisplayState> ansi;  // local ANSI display
  std::shared_ptr<MenuDoorState> menu;     // menu door
};

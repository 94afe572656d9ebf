#include "door/entry.h"

#include "bbs/call_watch_state.h"
#include "bbs/caller_record_io.h"
#include "bbs/hot_key_state.h"
#include "bbs/node_files.h"
#include "bbs/settings.h"
#include "bbs/start_up.h"
#include "door.h"
#include "door/hand_off.h"
#include "door/help_screen.h"
#include "door/jump_menu.h"
#include "door/menu_config.h"
#include "door/menu_door_state.h"
#include "door/menu_loop.h"
#include "platform/pc_keys.h"
#include "term/keys.h"
#include "term/std_output.h"
#include "term/terminal.h"
#include "term/utils.h"
#include "tools/chat.h"
#include "tools/user_editor.h"

namespace door {
namespace {
namespace FILE_LOCAL {

bool can_open(Door& door, const std::string& path) {
  return static_cast<bool>(door.fs.open(path, platform::Access::read, platform::Share::deny_write));
}

}  // namespace FILE_LOCAL
}  // namespace

std::string menu_from_stack(const Door& door) {
  int pointer = door.record.menu_stack_pointer();
  if (pointer < 1 || pointer > CallerRecord::kMenuStackSize) return {};
  return door.record.menu_stack(pointer);
}

void run_menu_door(Door& door, const std::vector<std::string>& args) {
  term::detect_multitasker(door);
  bbs::door_layer_init(door);
  // The sysop tools bind their own keys, as the menu door binds Alt-M.
  tools::install_chat_hot_key(door);
  tools::install_user_editor_hot_key(door);

  // The door's own directory comes from the setting, else the executable's.
  door.menu->home_directory = door.settings->home;
  if (!door.menu->home_directory.empty() && door.menu->home_directory.back() != '/')
    door.menu->home_directory.push_back('/');

  if (!args.empty() && (args[0] == "/?" || args[0] == "?")) show_help_screen(door);

  // Start-up looks up some forty names in five directories: each listed once
  // until the menu is drawn (make_written_files_durable lets them go).
  door.fs.hold_listings();

  if (!FILE_LOCAL::can_open(door, door.menu->home_directory + "TAVISEL.DAT")) {
    door.screen.clear();
    term::std_writeln(door, kMenuConfigMissingText);
    // The DOS tool's place is taken by the setup tool's compile.
    term::std_writeln(door, "(here: tavisel-setup compile door.toml -o " +
                                door.menu->home_directory + " writes it)");
    // An installed door lives in a system directory, no place for its data.
    if (door.settings->home_is_executables)
      term::std_writeln(door, "(or set TAVISEL_HOME to the directory that holds it)");
  }
  door.menu->jump_menu_available =
      FILE_LOCAL::can_open(door, door.menu->home_directory + "menus.dat");

  bbs::door_start_up(door);
  term::clear_screen(door);
  bbs::reread_caller_record(door);
  door.menu->current_menu_name = menu_from_stack(door);
  bbs::set_activity_text(door, std::string("User is using ") + kVersionText + " - via the menu " +
                                   door.menu->current_menu_name);
  // Flushed once the menu is drawn, before its first key.
  door.call.sync_later = true;
  bbs::write_caller_record(door);

  if (door.menu->jump_menu_available) door.hot->hot_key_table[pc_key::kAltM] = sysop_jump_menu;
  door.watch->time_warning_handler = time_warning;

  if (door.menu->current_menu_name.empty()) {
    term::clear_screen(door);
    term::std_writeln(door, "EXITINFO.BBS wasnt found! mission aborted!");
    bbs::make_written_files_durable(door);
    term::read_key(door);
    show_help_screen(door);
  }

  term::clear_screen(door);
  write_fallback_hand_off(door);
  run_menu_loop(door);
}

}  // namespace door

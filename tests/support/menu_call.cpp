#include "support/menu_call.h"

#include "bbs/exit_sequence.h"
#include "door/entry.h"

namespace support {

MenuCall::MenuCall() : door_(make_test_door()), cwd_(std::filesystem::current_path()) {
  menu.menu_name = "MAIN";
  menu.screen_file = "MAINSCR";
  menu.escape_key = 'G';
  menu.bar_foreground = 15;
  menu.bar_background = 1;
  menu.entry_foreground = 7;
  menu.entry_background = 0;
  tree_.exitinfo()
      .user_name("Joe Caller")
      .location("Springfield")
      .baud(38400)
      .attribute(8)  // ANSI
      .security(100)
      .time_limit(60)
      .screen_length(24)
      .menu_stack(1, "MAIN")
      .menu_pointer(1);
  tree_.dorinfo_port(1);
  tree_.useron({{"Joe Caller", 1}});
}

// Keys typed while the screen is shown are dropped at its end, so the script
// starts once the door is up (start-up waits 2 s over the missing language
// file): kMenuUpMs.

void MenuCall::caller_types(std::string bytes, uint64_t at_ms) {
  door_->link->arrive(std::move(bytes), kMenuUpMs + at_ms);
}
void MenuCall::sysop_types(std::string keys, uint64_t at_ms) {
  door_->keyboard->type(std::move(keys), kMenuUpMs + at_ms);
}

void MenuCall::run() {
  tree_.menu("MAIN", entries, RawImage(464).str(131, "MAIN header"));
  if (!global_entries.empty()) tree_.menu("GLOBALRA", global_entries);
  if (write_menu_config) tree_.file("DOOR/TAVISEL.DAT", door_files::menu_record_bytes(menu));
  if (write_screen) tree_.file("DOOR/MAINSCR.ANS", screen);
  tree_.write();
  tree_.attach(**door_);
  std::filesystem::current_path(tree_.start_dir());  // RA starts the door in the node's directory
  try {
    door::run_menu_door(**door_, {});
  } catch (const platform::ProgramEnd& end) {
    exit_code = end.code;
  }
  exit_code = bbs::door_exit_sequence(**door_, exit_code, nullptr);
  std::filesystem::current_path(cwd_);
}

std::string MenuCall::temp_menu() const { return RaTree::read(tree_.menu_dir() + "TTMP01.MNU"); }

std::vector<std::string> MenuCall::chosen() const {
  std::string file = temp_menu();
  std::vector<std::string> data;
  for (size_t off = 464; off + 2 * 464 <= file.size(); off += 464)
    data.push_back(file.substr(off + 277, static_cast<uint8_t>(file[off + 276])));
  return data;
}

std::string MenuCall::exitinfo() const { return RaTree::read(tree_.exitinfo_path()); }
std::string MenuCall::log() const { return RaTree::read(tree_.ra_dir() + "RA.LOG"); }

CallerTerminal MenuCall::caller_screen() const {
  CallerTerminal caller;
  caller.feed(door_->link->sent);
  return caller;
}

}  // namespace support

#pragma once
// A whole call of the menu door on virtual time: an RA tree with the door's
// own files, the caller's bytes as an ANSI terminal sends them, and what is
// left afterwards (the exit code, TTMP<node>.MNU, EXITINFO.BBS, both screens).
//
//   MenuCall call;
//   call.menu->slots = {{'A', 10, 5, "Alpha"}, {'B', 10, 6, "Beta"}};
//   call.entries = {{"A", 7, "chose A"}, {"B", 7, "chose B"}};
//   call.caller_types("\x1b[B\r", 1000);
//   call.run();
//   EXPECT_EQ(call.chosen(), "chose B");
#include <string>
#include <vector>

#include "support/bbs_fixture.h"
#include "support/door_files.h"
#include "support/vterm_screen.h"

namespace support {

class MenuCall {
 public:
  // Virtual time at which the menu is up; the scripts' times count from here.
  static constexpr uint64_t kMenuUpMs = 5000;

  MenuCall();
  // The TAVISEL.DAT record of the menu MAIN, its RA menu entries and screen.
  door_files::MenuFields menu;
  std::vector<MenuEntry> entries;
  std::vector<MenuEntry> global_entries;  // GLOBALRA.MNU; none when empty
  std::string screen =
      "\x1b[2J\x1b[1;1H\xC9\xCD\xCD\xBB MAIN MENU \xC9\xCD\xCD\xBB";  // MAINSCR.ANS
  bool write_menu_config = true;
  bool write_screen = true;

  // The caller's bytes at a virtual time (ms after the menu is up), and the
  // sysop's PC keys.
  void caller_types(std::string bytes, uint64_t at_ms);
  void sysop_types(std::string keys, uint64_t at_ms);

  // Runs the door to its end and through the exit sequence.
  void run();

  int exit_code = -1;
  // The temporary menu's records, and the data of the entries RA will run
  // (every record after the header but the return).
  std::string temp_menu() const;
  std::vector<std::string> chosen() const;
  std::string exitinfo() const;
  std::string log() const;
  // The caller's screen as a terminal draws what was sent.
  CallerTerminal caller_screen() const;
  const platform::TextScreen& local_screen() const { return (*door_)->screen; }
  Door& door() { return **door_; }
  TestDoor& devices() { return *door_; }
  RaTree& tree() { return tree_; }

 private:
  RaTree tree_;
  std::unique_ptr<TestDoor> door_;
  std::filesystem::path cwd_;
};

}  // namespace support

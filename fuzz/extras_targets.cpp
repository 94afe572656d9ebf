// The menu's extras read the door's own files: menus.dat for the jump menu and
// POPQUIZ.DAT for the quiz; any bytes in them must leave a door that works.
#include <algorithm>
#include <string>

#include "door.h"
#include "door/jump_menu.h"
#include "door/menu_door_state.h"
#include "door/pop_quiz.h"
#include "harness.h"
#include "platform/end_exceptions.h"
#include "targets.h"

namespace fuzz {

// menus.dat | POPQUIZ.DAT | what the caller types.
void fuzz_door_extras(const uint8_t* data, size_t size) {
  const auto in = parts(as_text(data, size), 3);
  const FileTree tree = file_tree("door_extras");
  write_file(tree.host("START/menus.dat"), in[0]);
  write_file(tree.host("START/POPQUIZ.DAT"), in[1]);
  auto t = started_file_door(tree, support::Terminal::ansi);
  Door& door = **t;
  door.menu->home_directory = "C:\\START\\";

  std::vector<door::JumpEntry> lists[2];
  for (bool for_caller : {true, false}) {
    std::vector<door::JumpEntry>& list = lists[for_caller];
    list = door::jump_list(door, for_caller);
    check(list.size() <= door::kListMax, "the jump list holds at most 100 menus");
    check(std::is_sorted(list.begin(), list.end(),
                         [](const door::JumpEntry& a, const door::JumpEntry& b) {
                           return a.description < b.description;
                         }),
          "the jump list is sorted by description");
    for (const door::JumpEntry& e : list)
      check(e.menu_name.size() <= 8 && e.description.size() <= 20, "names and descriptions fit");
  }
  check(lists[false].size() >= lists[true].size(), "the sysop sees every menu the caller does");

  t->link->arrive(std::string(in[2]));
  std::vector<std::string> texts;
  for (const door::JumpEntry& e : lists[true]) texts.push_back(e.description);
  int chosen = -1;
  if (runs_to_end([&] { chosen = door::choose_from_list(door, texts); }))
    check(chosen >= 0 && chosen <= static_cast<int>(texts.size()), "the choice is on the list");
  check_screen(door);

  // A quiz file of any length is a question or none, never a run-time error.
  // Its texts are the sysop's, text codes and all: one may wait for a key.
  runs_to_end([&] {
    try {
      door::run_pop_quiz(door);
    } catch (const platform::ProgramEnd& end) {
      check(end.code == 0, "a wrong answer ends with 0");
      throw;
    } catch (const platform::RunTimeError&) {
      check(false, "POPQUIZ.DAT of any length is read");
    }
  });
  check_screen(door);
}

}  // namespace fuzz

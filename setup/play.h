#pragma once
// Standing in for RA after the door: what RA does with the temporary menu
// TTMP<node>.MNU the door leaves, in plain words, and RA's menu stack in the
// caller record.
#include <string>
#include <string_view>
#include <vector>

#include "records/caller_record.h"
#include "records/ra_menu_record.h"

namespace setup {

// RA's menu types that play knows by name.
enum RaMenuType : uint8_t {
  kRaDisplayOnly = 0,
  kRaGotoMenu = 1,
  kRaGosubMenu = 2,
  kRaReturnFromGosub = 3,
  kRaGotoMenuClearingStack = 4,
  kRaShowTextFile = 5,
  kRaBulletinMenu = 6,
  kRaRunProgram = 7,
  kRaProductInformation = 8,
  kRaLogOff = 9,
  kRaUsageGraph = 10,
  kRaPageSysop = 11,
  kRaQuestionnaire = 12,
  kRaUserList = 13,
  kRaTimeStatistics = 14,
  kRaExitToDos = 15,
};

// The temporary menu's name for a node: TTMP01.MNU for node 1, TTMP120.MNU for 120.
std::string hand_off_file_name(int node);

// The menu name in a menu entry's data: its first word, upper-cased, at most
// eight characters (RA's menu names are String[8]).
std::string menu_name_in(std::string_view data);

// RA's menu stack in the caller record: entry `menu_stack_pointer` is the
// current menu.
std::string current_menu(const CallerRecord& record);
// A goto replaces the current menu.
void ra_goto_menu(CallerRecord& record, std::string_view name);
// A gosub puts the menu on top; on a full stack it replaces the top. False
// when the stack was full.
bool ra_gosub_menu(CallerRecord& record, std::string_view name);
// A return goes one down; false (nothing changed) at the bottom.
bool ra_return_from_gosub(CallerRecord& record);
// The menu becomes the only one on the stack.
void ra_goto_menu_clearing_stack(CallerRecord& record, std::string_view name);
// "1 MAIN, 2 SYSOP (current)".
std::string menu_stack_text(const CallerRecord& record);

// One thing RA does, in plain words; text_file names a text file RA would
// show (the entry's data, to be looked for in RA's text directory).
struct RaStep {
  std::string words;
  std::string text_file;
};

struct RaOutcome {
  enum class End {
    menu,    // RA is in a (maybe new) menu: `menu`, where the door runs again
    log_off  // the caller leaves
  };
  std::vector<RaStep> steps;
  End end = End::menu;
  std::string menu;  // the menu RA is in at the end
};

// Plain words for an entry that neither changes the menu nor ends the call.
std::string describe_ra_entry(const RaMenuRecord& entry);

// Carries out the temporary menu the way RA does: its entries after the
// header in file order, each at once, until one changes the menu or logs the
// caller off; the menu stack in `record` is updated as RA updates it.
RaOutcome carry_out_hand_off(std::string_view hand_off_bytes, CallerRecord& record);

// Whether an RA menu file runs the door as soon as RA enters it: an entry with
// the hot key Ctrl-A that runs a program named TAVISEL.
bool menu_runs_door(std::string_view menu_bytes);

// Commentary broken at spaces into lines of fewer than width columns (a
// terminal may wrap at its last column); a continuing line keeps the first
// line's indent. A word longer than a line stands alone.
std::string wrap_words(std::string_view text, size_t width);

}  // namespace setup

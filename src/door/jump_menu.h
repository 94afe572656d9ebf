#pragma once
// The jump menu: RA menus from menus.dat the caller may go to straight away,
// chosen in a box; and the boxed list chooser it shares with the music menu.
#include <cstdint>
#include <string>
#include <vector>

struct Door;
struct JumpMenuRecord;

namespace door {

// Most texts a list holds, and the rows of the list area.
constexpr size_t kListMax = 100;
constexpr int kListRows = 12;

struct JumpEntry {
  std::string menu_name;
  std::string description;
};

// Whether a caller of this security and these flag sets A-D may use the record.
bool may_jump(const JumpMenuRecord& record, uint16_t security, const uint8_t (&flags)[4]);

// The records of menus.dat the list offers, in the order shown: every one for
// the sysop, else those the caller may use; at most kListMax, sorted by
// description byte by byte, equal ones in file order. A file that cannot be
// read ends the program with a run-time error.
std::vector<JumpEntry> jump_list(Door& door, bool for_caller);

// Opens the jump menu; returns when nothing was chosen, and a choice hands the
// caller to the chosen menu (exit code 0). For the sysop (for_caller false) it
// runs on the local screen only, lists every menu, and puts the local screen
// back afterwards.
void open_jump_menu(Door& door, bool for_caller);

// The Alt-M hot key: the caller record written back, then the sysop's jump menu.
void sysop_jump_menu(Door& door);

// Draws the 31-wide box at column 25, rows 6-19, in light blue on blue.
void draw_list_box(Door& door, const std::string& top_line);

// The chooser in the box's list area (column 30, rows 7-18, scrolling): the
// number of the chosen text from 1, or 0 for Esc, and for Enter on an empty list.
int choose_from_list(Door& door, const std::vector<std::string>& texts);

}  // namespace door

#pragma once
// Where the door runs and for whom: the door layer's defaults at load, RA
// detection with CONFIG.RA and MODEM.RA, the caller record, DORINFO1.DEF and
// the caller's USERON.BBS entry.
#include <string>
#include <string_view>

struct Door;

namespace bbs {

// Defaults at program load: directories, hot key table, call switches.
void door_layer_init(Door& door);

// The start-up the program entry runs once, before any output to the caller.
void door_start_up(Door& door);
// Takes the caller's line into use, its opening note into RA's log.
void open_caller_line(Door& door);

// Finds RA and reads its configuration, or ends the program (exit code 0)
// with a message.
void detect_bbs(Door& door);

// COM port digit from DORINFO1.DEF.
void read_drop_file(Door& door);
// The node number and the caller's USERON.BBS entry. TAVISEL_NODE, when set,
// is the node, and an entry of the caller's on another line is logged; else
// the last record with the caller's name gives it, no file or no record means
// node 1, and records none of which is the caller's end the program (node
// unknown, nothing of any node written).
void read_useron_entry(Door& door);
// Whether the node is known before the caller record is read: the setting,
// or a USERON.BBS without records. Sets it when so.
bool node_known_before_caller(Door& door);

// RA's menu directory + "TTMP" + node (at least two digits) + ".MNU".
std::string temp_menu_file(Door& door);
// Removes a TTMP<node>.MNU an earlier call left, so that no end of this run
// leaves RA that caller's choice; a file that stays is reported loudly.
void remove_stale_temp_menu(Door& door);
// Removes TTMP<node>.MNU; one that will not go is emptied in place, so that
// RA finds no choice in it. What could not be done is said on the console and
// in RA's log, the path followed by left_by.
void discard_temp_menu(Door& door, std::string_view left_by);

// name as a full path: a relative name is taken in the start directory.
std::string expand_path(const Door& door, std::string_view name);

}  // namespace bbs

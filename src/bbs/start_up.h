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

// Finds RA and reads its configuration, or ends the program (exit code 0)
// with a message.
void detect_bbs(Door& door);

// COM port digit from DORINFO1.DEF, then node number and index from the
// caller's USERON.BBS entry (the last record with the caller's name).
void read_drop_file(Door& door);
void read_useron_entry(Door& door);

// name as a full path: a relative name is taken in the start directory.
std::string expand_path(const Door& door, std::string_view name);

}  // namespace bbs

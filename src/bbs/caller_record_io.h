#pragma once
// EXITINFO.BBS in and out: the whole 2363-byte record read into door.record
// and written back in place, so every byte the door does not name passes
// through to RA unchanged.
struct Door;

namespace bbs {

// Reads door.call.exitinfo_path into door.record; a file that cannot be
// opened or read ends the program (exit code 0) after a message.
void read_caller_record(Door& door);

// Writes door.record over the first 2363 bytes of the existing file and
// flushes it to disk; any failure ends the program (exit code 0) after a
// message, leaving exitinfo_written as it was.
void write_caller_record(Door& door);

// ansi_mode and avatar_mode as the caller record's option bits give them.
void set_terminal_modes(Door& door);

}  // namespace bbs

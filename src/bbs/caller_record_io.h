#pragma once
// EXITINFO.BBS in and out: the whole 2363-byte record read into door.record
// and written back in place, so every byte the door does not name passes
// through to RA unchanged.
struct Door;

namespace bbs {

// Reads door.call.exitinfo_path into door.record; a file that cannot be
// opened or read ends the program (exit code 0) after a message.
void read_caller_record(Door& door);
// The same, from the bytes last read when the door has not written the file
// since (RA, waiting for the door, writes it neither): start-up's own changes
// to the record are undone without the file read again.
void reread_caller_record(Door& door);

// Writes door.record over the first 2363 bytes of the existing file and
// flushes it to disk; any failure ends the program (exit code 0) after a
// message, leaving exitinfo_written as it was.
void write_caller_record(Door& door);
// Flushes to the disk what was written while door.call.sync_later held, and
// ends the deferring. A caller record that cannot be flushed ends the run as
// a failed write; while the run is ending it is left to the write-back.
// Ends start-up's hold of the directory listings too, and removes the files
// start-up moved aside.
void make_written_files_durable(Door& door, bool ending = false);

// ansi_mode and avatar_mode as the caller record's option bits give them.
void set_terminal_modes(Door& door);

}  // namespace bbs

#include "bbs/caller_record_io.h"

#include <algorithm>
#include <array>

#include "bbs/system_log.h"
#include "door.h"
#include "platform/end_exceptions.h"
#include "term/std_output.h"
#include "term/utils.h"

namespace bbs {

namespace {
namespace FILE_LOCAL {

[[noreturn]] void fail_read(Door& door) {
  term::std_writeln(door, "\xFE Error opening EXITINFO.BBS! (READ)");
  platform::end_program(0);
}

// The caller sees the file as RA names it, never where it lies on the host;
// the sysop gets the reason as well, on the console and in RA's log.
[[noreturn]] void fail_write(Door& door, const std::string& reason) {
  const std::string path = door.fs.dos_name(door.call.exitinfo_path);
  if (!door.call.exitinfo_write_failed) {
    door.call.exitinfo_write_failed = true;
    term::console_write(door, "tavisel: Unable to write " + path + " back: " + reason + "\r\n");
    log_line(door, "Unable to write " + path + " back: the caller's changes are lost");
  }
  term::std_writeln(door, "Error while opening: " + path + " (Write)");
  term::std_writeln(door, "Please check this out and run again.");
  term::std_write(door, "\a\a\a");
  platform::end_program(0);
}

// What every read of the record sets up.
void record_taken(Door& door) {
  if (door.record.time_limit() == 0) door.record.set_time_limit(1);
  set_terminal_modes(door);
  door.call.exitinfo_loaded = true;
}

}  // namespace FILE_LOCAL
}  // namespace

void read_caller_record(Door& door) {
  if (door.layer.bbs_state != BbsState::remote_access && !door.call.exitinfo_written) return;
  platform::OpenResult open =
      door.fs.open(door.call.exitinfo_path, platform::Access::read, platform::Share::deny_write);
  if (!open) FILE_LOCAL::fail_read(door);
  // A record cut short is no record: read as whole, its fields would be
  // zeros and the write-back would hand RA a caller it never had. Nothing
  // changes then.
  std::array<uint8_t, CallerRecord::kSize> buffer{};
  long got = open.file.read(buffer.data(), buffer.size());
  open.file.close();
  if (got != static_cast<long>(buffer.size())) FILE_LOCAL::fail_read(door);
  door.record.bytes = buffer;
  door.call.exitinfo_as_read.assign(buffer.begin(), buffer.end());
  FILE_LOCAL::record_taken(door);
}

void reread_caller_record(Door& door) {
  std::string& kept = door.call.exitinfo_as_read;
  if (kept.size() != CallerRecord::kSize) {
    read_caller_record(door);
    return;
  }
  std::copy(kept.begin(), kept.end(), door.record.bytes.begin());
  FILE_LOCAL::record_taken(door);
}

void set_terminal_modes(Door& door) {
  door.call.ansi_mode = door.record.uses_ansi();
  door.call.avatar_mode = door.record.uses_avatar();
}

void write_caller_record(Door& door) {
  if (!door.call.exitinfo_loaded) platform::end_program(0);
  // In place: the file is neither created nor truncated, so bytes past the
  // record stay as RA left them.
  platform::OpenResult open = door.fs.open(door.call.exitinfo_path, platform::Access::read_write,
                                           platform::Share::deny_all);
  if (!open) FILE_LOCAL::fail_write(door, open.message);
  door.call.exitinfo_as_read.clear();  // what is on the disk from here is not known
  door.record.set_time_of_creation(term::time_string(door, false, false));
  // write_at retries short counts itself; a write that still falls short, or
  // data that does not reach the disk, is a failed write.
  bool written = open.file.write_at(0, door.record.bytes.data(), door.record.bytes.size()) &&
                 (door.call.sync_later || open.file.sync());
  open.file.close();
  if (!written) FILE_LOCAL::fail_write(door, "the write did not reach the disk");
  if (door.call.sync_later) door.call.unsynced_files.push_back(door.call.exitinfo_path);
  door.call.exitinfo_written = true;
}

void make_written_files_durable(Door& door, bool ending) {
  // Start-up is over: from here on every lookup sees what others changed.
  door.fs.release_listings();
  std::vector<std::string> aside;
  aside.swap(door.call.remove_later);
  // Not RA's names any more: one that stays is tidied by the node's next run.
  for (const std::string& path : aside) static_cast<void>(door.fs.remove(path));
  door.call.sync_later = false;
  std::vector<std::string> files;
  files.swap(door.call.unsynced_files);
  for (const std::string& path : files) {
    const bool record = path == door.call.exitinfo_path;
    // At the end the caller record is written again, and flushed then.
    if (record && ending) continue;
    std::string error;
    if (door.fs.make_durable(path, error)) continue;
    if (record) FILE_LOCAL::fail_write(door, error);
    std::string message = "Unable to write ";
    message += door.fs.dos_name(path);
    message += ": ";
    message += error;
    term::console_write(door, "tavisel: " + message + "\r\n");
    log_line(door, message);
  }
}

}  // namespace bbs

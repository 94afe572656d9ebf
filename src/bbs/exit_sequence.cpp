#include "bbs/exit_sequence.h"

#include <exception>
#include <string>

#include "bbs/call_watch.h"
#include "bbs/caller_record_io.h"
#include "bbs/language.h"
#include "bbs/node_files.h"
#include "bbs/status_line.h"
#include "bbs/system_log.h"
#include "door.h"
#include "term/door_device.h"
#include "term/fossil.h"
#include "term/std_output.h"

namespace bbs {

namespace {
namespace FILE_LOCAL {

std::string hex4(uint16_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out(4, '0');
  for (int i = 3; i >= 0; --i, v >>= 4) out[i] = digits[v & 15];
  return out;
}

// A step that failed for a reason of its own (not an end of the program):
// the sysop learns which and why, on the console and, once RA's files are
// known, in RA's log. Reporting must not throw either.
void report_failed_step(Door& door, const char* step, const char* why) noexcept {
  try {
    const std::string text = std::string("Exit sequence: ") + step + " failed: " + why;
    term::console_write(door, text + "\r\n");
    if (door.call.door_started) log_line(door, text);
  } catch (...) {
  }
}

// Runs one step; an end or an error inside it is taken as DOS takes a halt
// inside an exit handler: its code becomes the exit code. The remaining steps
// still run, so the console, the activity file and the directory are always
// tidied.
template <class Step>
void guarded(Door& door, int& code, const char* step, Step run) noexcept {
  try {
    run();
  } catch (const platform::ProgramEnd& end) {
    code = end.code;
  } catch (const platform::RunTimeError& error) {
    code = error.number;
  } catch (const std::exception& e) {
    report_failed_step(door, step, e.what());
  } catch (...) {
    report_failed_step(door, step, "unknown error");
  }
}

}  // namespace FILE_LOCAL
}  // namespace

std::string run_time_error_line(int number, uint32_t address) {
  return "Runtime error " + std::to_string(number) + " at " +
         FILE_LOCAL::hex4(static_cast<uint16_t>(address >> 16)) + ":" +
         FILE_LOCAL::hex4(static_cast<uint16_t>(address)) + " within door, back to the BBS.";
}

int door_exit_sequence(Door& door, int code, const platform::RunTimeError* error) noexcept {
  if (door.layer.exit_sequence_run) return code;
  door.layer.exit_sequence_run = true;

  if (door.call.door_started) {
    // RA gets back the status page that was current, not the blank one.
    uint8_t page = door.record.status_line();
    FILE_LOCAL::guarded(door, code, "status line off",
                        [&] { show_status_page(door, kHiddenPage); });
    door.record.set_status_line(page);
    if (error && code > 0) {
      int number = code;
      FILE_LOCAL::guarded(door, code, "run-time error log line",
                          [&] { log_line(door, run_time_error_line(number, error->address)); });
    }
    FILE_LOCAL::guarded(door, code, "output drain", [&] {
      // The door device keeps no output of its own: what it wrote waits in
      // the link's transmit buffer, which the drain writes out. A hang-up
      // signal is the BBS ending the call, its kill soon after: no wait then.
      if (term::carrier_detected(door) && !hangup_signalled(door)) term::wait_output_drained(door);
    });
    if (!door.call.local_mode)
      FILE_LOCAL::guarded(door, code, "port release", [&] { term::fossil_close(door); });
    FILE_LOCAL::guarded(door, code, "language file close", [&] { close_language(door); });
    FILE_LOCAL::guarded(door, code, "start-up files flush",
                        [&] { make_written_files_durable(door, true); });
    FILE_LOCAL::guarded(door, code, "caller record write-back", [&] { write_caller_record(door); });
    FILE_LOCAL::guarded(door, code, "console hand-back", [&] { term::remove_door_device(door); });
    FILE_LOCAL::guarded(door, code, "activity file removal", [&] { remove_activity_file(door); });
  }

  FILE_LOCAL::guarded(door, code, "speaker silence", [&] {
    if (door.dev.speaker) door.dev.speaker->silence();
  });
  FILE_LOCAL::guarded(door, code, "start directory restore", [&] {
    // The process ends next: a directory that is gone leaves nothing to do.
    if (!door.layer.start_dir.empty()) static_cast<void>(door.fs.change_dir(door.layer.start_dir));
  });
  return code;
}

}  // namespace bbs

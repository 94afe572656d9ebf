#include "bbs/start_up.h"

#include <algorithm>
#include <array>

#include "bbs/call_watch.h"
#include "bbs/caller_record_io.h"
#include "bbs/hot_keys.h"
#include "bbs/language.h"
#include "bbs/program_end.h"
#include "bbs/status_line.h"
#include "bbs/node_files.h"
#include "door.h"
#include "platform/host.h"
#include "term/door_device.h"
#include "term/fossil.h"
#include "term/std_output.h"
#include "term/terminal.h"
#include "term/utils.h"
#include "tools/chat.h"

namespace bbs {

namespace {

using platform::Access;
using platform::Share;

std::string with_slash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir;
}

// Opens name in the start directory, else alt_name in RA's, for reading
// while others may still read.
platform::OpenResult open_ra_file(Door& door, std::string_view name, std::string_view alt_name) {
  platform::OpenResult open =
      door.fs.open(door.layer.start_dir + std::string(name), Access::read, Share::deny_write);
  if (!open)
    open = door.fs.open(door.layer.ra_dir + std::string(alt_name), Access::read, Share::deny_write);
  return open;
}

// Reads up to the image's size over the image; a short file leaves the rest.
template <size_t N>
void read_image(platform::DosFile& file, std::array<uint8_t, N>& image) {
  std::array<uint8_t, N> buffer{};
  long got = file.read(buffer.data(), buffer.size());
  if (got > 0) std::copy_n(buffer.begin(), static_cast<size_t>(got), image.begin());
}

}  // namespace

std::string expand_path(const Door& door, std::string_view name) {
  bool absolute = (!name.empty() && (name[0] == '/' || name[0] == '\\')) ||
                  (name.size() >= 2 && name[1] == ':');
  return absolute ? std::string(name) : door.layer.start_dir + std::string(name);
}

void door_layer_init(Door& door) {
  // The exit sequence is run by main once the door ends, however it ends.
  door.layer.home_dir = with_slash(door.settings.home.empty() ? platform::executable_directory()
                                                              : door.settings.home);
  door.layer.start_dir = with_slash(platform::DosFs::current_dir());

  door.hot.hot_key_table.fill(nullptr);
  install_door_hot_keys(door);
  tools::install_chat_hot_key(door);
  door.hot.hot_keys_enabled = true;
  enable_idle_counting(door);
  door.call.time_frozen = false;
  door.call.com_port = 0;
  door.call.node_number = 1;
  // No swapping runner exists: a run asked to swap is a plain run.
}

void detect_bbs(Door& door) {
  door.layer.bbs_state = 2;
  std::string ra_env = door.settings.env ? door.settings.env("RA").value_or("") : "";
  std::string ra_env_dir = term::with_backslash(ra_env);

  // Start-up has not moved from the directory the program started in.
  if (door.fs.exists(door.layer.start_dir + "Config.RA") ||
      door.fs.exists(ra_env_dir + "Config.RA")) {
    door.layer.bbs_state = 0;
    door.layer.ra_dir = ra_env_dir;

    platform::OpenResult config = open_ra_file(door, "Config.Ra", "Config.RA");
    if (config) {
      read_image(config.file, door.config.bytes);
      config.file.close();
      door.layer.config_read = true;
    } else {
      term::std_writeln(door, "\xFE Error opening CONFIG.RA!");
    }
    door.layer.ra_dir = term::with_backslash(door.config.sys_path());
    if (!door.config.multi_line())
      door.call.exitinfo_path = expand_path(door, door.layer.ra_dir + "EXITINFO.BBS");

    if (door.config.version() < 0x0200) {
      door.layer.bbs_state = 2;
    } else {
      platform::OpenResult modem = open_ra_file(door, "Modem.Ra", "Modem.RA");
      if (modem) {
        read_image(modem.file, door.modem.bytes);
        modem.file.close();
      } else {
        term::std_writeln(door, "\xFE Error opening MODEM.RA");
      }
      door.link.break_after_purge = door.modem.break_after_purge();
    }
  }

  if (door.layer.bbs_state == 2) {
    term::std_writeln(door, door.layer.config_read ? " \xFE Incompatible Remote Access version"
                                                   : " \xFE No BBS system detected, halting !");
    end_program(door, 0);
  }
}

void read_drop_file(Door& door) {
  std::string dir = door.config.multi_line() ? door.layer.start_dir : door.layer.ra_dir;
  platform::OpenResult open = door.fs.open(dir + "DORINFO1.DEF", Access::read, Share::deny_write);
  if (!open) return;
  std::string line;
  bool fourth = true;
  for (int i = 0; i < 4 && fourth; ++i) fourth = open.file.read_line(line, 80);
  open.file.close();
  // "COMn": the port is the fourth character; a line too short names none.
  if (fourth && line.size() >= 4) door.call.com_port = static_cast<uint8_t>(line[3] - '0');
}

void read_useron_entry(Door& door) {
  platform::OpenResult open =
      door.fs.open(door.layer.ra_dir + "UserOn.BBS", Access::read, Share::deny_none);
  if (!open) return;
  std::string name = door.record.user_name();
  UseronRecord entry;
  // A partial record at the end is no record.
  for (int32_t index = 0;; ++index) {
    if (open.file.read(entry.bytes.data(), entry.bytes.size()) !=
        static_cast<long>(UseronRecord::kSize))
      break;
    if (entry.name() != name) continue;
    door.call.useron_record = entry;
    door.call.node_number = entry.line();
    door.call.useron_index = index;
  }
}

void door_start_up(Door& door) {
  // Ctrl-Break has no meaning here: the key poll notices the signals.
  door.link.sysop_only = false;
  door.layer.config_read = false;
  door.call.exitinfo_loaded = false;
  door.call.sysop_busy = false;
  door.call.exitinfo_path = door.layer.start_dir + "EXITINFO.BBS";

  door.record.bytes.fill(0);
  door.config.bytes.fill(0);
  door.modem.bytes.fill(0);
  // So that a short CONFIG.RA still gives a log file and status colours.
  door.config.set_log_file(door.layer.home_dir + "VOKA.LOG");
  door.config.set_status_bg(7);
  door.config.set_status_hi_fg(7);
  door.call.ansi_mode = true;

  detect_bbs(door);

  // Direct video or BIOS output makes no difference to the local TextScreen.
  door.call.door_started = true;
  door.screen.attribute = 7;
  door.term.sent_attribute = 7;
  door.screen.clear();
  if (door.dev.view) door.dev.view->render(door.screen);

  read_caller_record(door);
  read_drop_file(door);
  read_useron_entry(door);

  load_language(door);
  door.layer.chat_start_text = prompt_text(door, 69);
  door.layer.chat_end_text = prompt_text(door, 71);
  door.layer.shell_start_text = "\r\n" + prompt_text(door, 72) + "\r\n";
  door.layer.shell_end_text = "\r\n" + prompt_text(door, 73) + "\r\n";

  door.call.local_mode = door.record.baud() == 0;
  if (door.call.local_mode && !door.dev.keyboard && door.dev.open_local_console) door.dev.open_local_console();
  if (!door.call.local_mode && !door.record.user_name().empty()) {
    // No drop file gives port -1 as the driver's 16-bit port number.
    term::fossil_set_port(door, static_cast<uint16_t>(door.call.com_port - 1));
    term::fossil_open(door);
  }
  term::install_door_device(door);

  call_watch_step(door);
  // Drawn at once: the page RA left in the record, forced.
  show_status_page(door, door.record.status_line() == 0 ? 10 : door.record.status_line() + 10);
  install_default_watch_handlers(door);
  set_activity_text(door, "Using a door created with VOKA v3.00");

  door.call.ansi_mode = (door.record.attribute() & 0x08) != 0;
  door.call.avatar_mode = (door.record.attribute2() & 0x02) != 0;
  term::clear_screen(door);
}

}  // namespace bbs

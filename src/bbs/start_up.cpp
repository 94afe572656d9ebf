#include "bbs/start_up.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "bbs/call_watch.h"
#include "bbs/caller_record_io.h"
#include "bbs/hot_key_state.h"
#include "bbs/hot_keys.h"
#include "bbs/language.h"
#include "bbs/node_files.h"
#include "bbs/settings.h"
#include "bbs/status_line.h"
#include "bbs/system_log.h"
#include "door.h"
#include "platform/end_exceptions.h"
#include "platform/host.h"
#include "platform/record_reader.h"
#include "term/door_device.h"
#include "term/fossil.h"
#include "term/std_output.h"
#include "term/terminal.h"
#include "term/text_codes.h"
#include "term/utils.h"

namespace bbs {

namespace {
namespace FILE_LOCAL {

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

}  // namespace FILE_LOCAL
}  // namespace

std::string expand_path(const Door& door, std::string_view name) {
  bool absolute = (!name.empty() && (name[0] == '/' || name[0] == '\\')) ||
                  (name.size() >= 2 && name[1] == ':');
  return absolute ? std::string(name) : door.layer.start_dir + std::string(name);
}

void door_layer_init(Door& door) {
  // The exit sequence is run by main once the door ends, however it ends.
  door.layer.home_dir = FILE_LOCAL::with_slash(
      door.settings->home.empty() ? platform::executable_directory() : door.settings->home);
  door.layer.start_dir = FILE_LOCAL::with_slash(platform::DosFs::current_dir());

  door.hot->hot_key_table.fill(nullptr);
  install_door_hot_keys(door);
  door.hot->hot_keys_enabled = true;
  enable_idle_counting(door);
  door.call.time_frozen = false;
  door.call.com_port = 0;
  door.call.node_number = 1;
  // No swapping runner exists: a run asked to swap is a plain run.
}

void open_caller_line(Door& door) {
  if (std::string note = term::fossil_open(door); !note.empty()) log_line(door, note);
}

void detect_bbs(Door& door) {
  door.layer.bbs_state = BbsState::none;
  std::string ra_env = door.settings->env ? door.settings->env("RA").value_or("") : "";
  std::string ra_env_dir = term::with_backslash(ra_env);

  // Start-up has not moved from the directory the program started in.
  if (door.fs.exists(door.layer.start_dir + "Config.RA") ||
      door.fs.exists(ra_env_dir + "Config.RA")) {
    door.layer.bbs_state = BbsState::remote_access;
    door.layer.ra_dir = ra_env_dir;

    platform::OpenResult config = FILE_LOCAL::open_ra_file(door, "Config.Ra", "Config.RA");
    if (config) {
      FILE_LOCAL::read_image(config.file, door.config.bytes);
      config.file.close();
      door.layer.config_read = true;
    } else {
      term::std_writeln(door, "\xFE Error opening CONFIG.RA!");
    }
    door.layer.ra_dir = term::with_backslash(door.config.sys_path());
    if (!door.config.multi_line())
      door.call.exitinfo_path = expand_path(door, door.layer.ra_dir + "EXITINFO.BBS");

    if (door.config.version() < 0x0200) {
      door.layer.bbs_state = BbsState::none;
    } else {
      platform::OpenResult modem = FILE_LOCAL::open_ra_file(door, "Modem.Ra", "Modem.RA");
      if (modem) {
        FILE_LOCAL::read_image(modem.file, door.modem.bytes);
        modem.file.close();
      } else {
        term::std_writeln(door, "\xFE Error opening MODEM.RA");
      }
      door.link.break_after_purge = door.modem.break_after_purge();
    }
  }

  if (door.layer.bbs_state == BbsState::none) {
    term::std_writeln(door, door.layer.config_read ? " \xFE Incompatible Remote Access version"
                                                   : " \xFE No BBS system detected, halting !");
    platform::end_program(0);
  }
}

void read_drop_file(Door& door) {
  std::string dir = door.config.multi_line() ? door.layer.start_dir : door.layer.ra_dir;
  platform::OpenResult open =
      door.fs.open(dir + "DORINFO1.DEF", FILE_LOCAL::Access::read, FILE_LOCAL::Share::deny_write);
  if (!open) return;
  const std::vector<std::string> lines = open.file.read_lines(4, 80);
  open.file.close();
  // "COMn": the port is the fourth character; a line too short names none.
  if (lines.size() == 4 && lines[3].size() >= 4)
    door.call.com_port = static_cast<uint8_t>(lines[3][3] - '0');
}

std::string temp_menu_file(Door& door) {
  std::string dir = door.config.menu_path();
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir.push_back('\\');
  return dir + "TTMP" + term::pad_left(std::to_string(door.call.node_number), 2, '0') + ".MNU";
}

void remove_stale_temp_menu(Door& door) {
  if (door.call.node_number == kNodeUnknown) return;
  const std::string path = temp_menu_file(door);
  // A new file a killed run left beside it was never RA's: it goes too.
  const std::string dir = path.substr(0, path.find_last_of("\\/") + 1);
  const std::string name = path.substr(dir.size());
  for (const std::string& left : door.fs.find(path + ".~*"))
    if (left.size() > name.size() + 2)
      static_cast<void>(door.fs.remove(dir + left));  // tidying only: one that stays does no harm
  // Out of RA's way at once; removed once the menu is drawn, since freeing a
  // file's blocks can take a file system (one that discards them at once)
  // longer than all the rest of start-up.
  if (std::string aside = door.fs.move_aside(path); !aside.empty()) {
    door.call.remove_later.push_back(std::move(aside));
    return;
  }
  discard_temp_menu(door, " left by an earlier call");
}

void discard_temp_menu(Door& door, std::string_view left_by) {
  const std::string path = temp_menu_file(door);
  std::string why;
  if (!door.fs.exists(path) || door.fs.remove(path, why)) return;
  // A file that will not go may still be emptied: no menu, so no choice, in it.
  auto file = door.fs.open(path, platform::Access::write, platform::Share::deny_all);
  std::string not_emptied;
  if (!file)
    not_emptied = file.message.empty() ? "it cannot be opened" : file.message;
  else if (!file.file.truncate(0))
    not_emptied = std::strerror(errno);
  const std::string text =
      "Cannot remove " + path + std::string(left_by) + " (" + why + ")" +
      (not_emptied.empty() ? ": emptied it, RA finds no choice in it"
                           : ", nor empty it (" + not_emptied +
                                 "): RA may run the choice it holds for this caller");
  term::console_write(door, "tavisel: " + text + "\r\n");
  log_line(door, text);
}

namespace {
namespace FILE_LOCAL {

// USERON.BBS as start-up finds it: missing, there but unreadable (then
// `error` says why), or how many whole records it has and those that hold
// the name asked for.
struct UseronFile {
  bool missing = false;
  std::string error;
  int32_t count = 0;
  std::vector<std::pair<int32_t, UseronRecord>> named;  // (index, record), in file order
  // No line of any caller: a single-line system, node 1 whoever calls.
  bool single_line() const { return missing || (error.empty() && count == 0); }
};

// Reads USERON.BBS, each name looked at in the block; only records with
// `name` are copied out. Without a name, the first record is enough to tell
// a single-line system.
UseronFile read_useron_file(Door& door, std::optional<std::string_view> name) {
  UseronFile file;
  platform::OpenResult open =
      door.fs.open(door.layer.ra_dir + "UserOn.BBS", Access::read, Share::deny_none);
  if (!open) {
    file.missing =
        open.error == platform::kDosFileNotFound || open.error == platform::kDosPathNotFound;
    if (!file.missing) file.error = open.message;
    return file;
  }
  platform::RecordReader reader(open.file, UseronRecord::kSize);
  while (const uint8_t* image = reader.next_view()) {
    if (name && UseronRecord::name_of(image) == *name) {
      file.named.emplace_back(file.count, UseronRecord{});
      std::memcpy(file.named.back().second.bytes.data(), image, UseronRecord::kSize);
    }
    ++file.count;
    if (!name) break;
  }
  if (reader.failed()) file.error = "a read failed";
  // Bytes without one whole record are a damaged file, not a line-less one.
  const auto size = file.count == 0 ? open.file.size() : std::nullopt;
  if (file.error.empty() && size && *size > 0) file.error = "shorter than one record";
  return file;
}

void note(Door& door, const std::string& text) {
  term::console_write(door, "tavisel: " + text + "\r\n");
  log_line(door, text);
}

}  // namespace FILE_LOCAL
}  // namespace

bool node_known_before_caller(Door& door) {
  if (door.settings->node) {
    door.call.node_number = *door.settings->node;
    return true;
  }
  return FILE_LOCAL::read_useron_file(door, std::nullopt).single_line();
}

void read_useron_entry(Door& door) {
  const std::string name = door.record.user_name();
  const FILE_LOCAL::UseronFile file = FILE_LOCAL::read_useron_file(door, name);
  const std::optional<uint8_t> fixed = door.settings->node;
  if (fixed) door.call.node_number = *fixed;
  if (!file.error.empty() && !fixed) {
    // Lines may be in it: node 1 would be a guess like any other.
    door.call.node_number = kNodeUnknown;
    FILE_LOCAL::note(door, "USERON.BBS cannot be read (" + file.error +
                               "): node unknown, nothing of any node written; set TAVISEL_NODE");
    platform::end_program(0);
  }
  if (file.single_line() || !file.error.empty()) {
    if (!fixed) door.call.node_number = 1;
    return;
  }

  const auto& lines = file.named;  // the records with the caller's name
  auto take = [&](const std::pair<int32_t, UseronRecord>& line) {
    door.call.useron_record = line.second;
    door.call.useron_index = line.first;
  };
  const std::string who = term::without_control_chars(name);

  if (fixed) {
    // The BBS said which node this is; USERON.BBS only finds the caller's entry.
    for (const auto& line : lines)
      if (line.second.line() == *fixed) take(line);
    if (door.call.useron_index < 0 && !lines.empty())
      FILE_LOCAL::note(door, "USERON.BBS has " + who + " on line " +
                                 std::to_string(lines.back().second.line()) + ", running as node " +
                                 std::to_string(*fixed) + " (TAVISEL_NODE)");
    return;
  }
  if (lines.empty()) {
    // Any node number now would be a guess that writes another node's files.
    door.call.node_number = kNodeUnknown;
    FILE_LOCAL::note(door, "No line of USERON.BBS has " + who +
                               ": node unknown, nothing of any node written; set TAVISEL_NODE");
    platform::end_program(0);
  }
  take(lines.back());
  door.call.node_number = door.call.useron_record.line();
  if (lines.size() > 1)
    FILE_LOCAL::note(door, "USERON.BBS has " + who + " on more than one line; running as node " +
                               std::to_string(door.call.node_number) + ", set TAVISEL_NODE");
}

namespace {
namespace FILE_LOCAL {

// What setting up the devices could not do goes to RA's log once.
void log_start_up_notes(Door& door) {
  for (const std::string& text : door.layer.start_up_notes) log_line(door, text);
  door.layer.start_up_notes.clear();
}

}  // namespace FILE_LOCAL
}  // namespace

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
  // What an earlier call left for RA must go before anything can end this
  // one; the node may have to wait for the caller's name.
  const bool node_known = node_known_before_caller(door);
  if (node_known) {
    remove_stale_temp_menu(door);
    FILE_LOCAL::log_start_up_notes(door);  // the log's name may hold the node
  } else {
    door.call.node_number = kNodeUnknown;  // an end before the caller's line is nobody's node
  }

  // Direct video or BIOS output makes no difference to the local TextScreen.
  door.call.door_started = true;
  door.screen.attribute = 7;
  door.term.sent_attribute = 7;
  door.screen.clear();
  if (door.dev.view) door.dev.view->render(door.screen);

  read_caller_record(door);
  read_drop_file(door);
  read_useron_entry(door);
  if (!node_known) remove_stale_temp_menu(door);
  if (door.dev.node_known) {
    auto known = std::move(door.dev.node_known);
    door.dev.node_known = nullptr;
    known();
  }
  FILE_LOCAL::log_start_up_notes(door);

  load_language(door);
  door.layer.chat_start_text = prompt_text(door, prompt::kChatStart);
  door.layer.chat_end_text = prompt_text(door, prompt::kChatEnd);
  door.layer.shell_start_text = "\r\n" + prompt_text(door, prompt::kShellStart) + "\r\n";
  door.layer.shell_end_text = "\r\n" + prompt_text(door, prompt::kShellEnd) + "\r\n";

  door.call.local_mode = door.record.baud() == 0;
  if (door.call.local_mode && door.dev.open_local_console) {
    // A console socket may already be attached; the terminal joins it.
    auto open = std::move(door.dev.open_local_console);
    door.dev.open_local_console = nullptr;
    open();
  }
  if (!door.call.local_mode && !door.record.user_name().empty()) {
    // No drop file gives port -1 as the driver's 16-bit port number.
    term::fossil_set_port(door, static_cast<uint16_t>(door.call.com_port - 1));
    open_caller_line(door);
  }
  term::install_door_device(door);

  call_watch_step(door);
  // Drawn at once: the page RA left in the record, forced.
  redraw_status_line(door);
  install_default_watch_handlers(door);
  set_activity_text(door, "Using a door created with VOKA v3.00");

  set_terminal_modes(door);
  term::clear_screen(door);
}

}  // namespace bbs

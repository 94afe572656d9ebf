#include "door/hand_off.h"

#include <optional>

#include "bbs/caller_record_io.h"
#include "bbs/start_up.h"
#include "bbs/system_log.h"
#include "door.h"
#include "door/bar_styles.h"
#include "door/menu_door_state.h"
#include "platform/end_exceptions.h"
#include "records/ra_menu_record.h"
#include "term/std_output.h"
#include "term/utils.h"

namespace door {
namespace {
namespace FILE_LOCAL {

using platform::Access;
using platform::DosFile;
using platform::Share;

// Reads the next whole record; a short tail of the file is not a record.
bool read_record(DosFile& file, RaMenuRecord& record) {
  RaMenuRecord next;
  if (file.read(next.bytes.data(), RaMenuRecord::kSize) != static_cast<long>(RaMenuRecord::kSize))
    return false;
  record = next;
  return true;
}

void report(Door& door, const std::string& text) { bbs::log_line(door, text); }

// Opens the current menu and reads its header; nullopt (and the stale
// temporary menu removed) when there is none to hand off from.
struct Source {
  DosFile file;
  RaMenuRecord header;
};

std::optional<Source> open_current_menu(Door& door) {
  std::string path = menu_directory(door) + door.menu->current_menu_name + ".MNU";
  auto opened = door.fs.open(path, Access::read, Share::compat);
  const bool found = static_cast<bool>(opened);
  Source source;
  source.file = std::move(opened.file);
  if (!found || !read_record(source.file, source.header)) {
    report(door, "Menu file " + path + (found ? " is empty" : " not found") +
                     ", no temporary menu written");
    // Never leave an earlier caller's choice for RA to run; one that cannot
    // be taken away is reported on its own.
    bbs::discard_temp_menu(door, "");
    return std::nullopt;
  }
  return source;
}

// Puts the temporary menu in place whole; when that fails, whatever RA would
// have found before (the fallback) stays, and the sysop is told.
bool write_temp_menu(Door& door, const std::vector<RaMenuRecord>& records) {
  std::string bytes;
  for (const RaMenuRecord& record : records)
    bytes.append(reinterpret_cast<const char*>(record.bytes.data()), RaMenuRecord::kSize);
  std::string error;
  const std::string path = temp_menu_path(door);
  if (door.fs.replace(path, bytes, error, !door.call.sync_later)) {
    if (door.call.sync_later) door.call.unsynced_files.push_back(path);
    return true;
  }
  term::console_write(door, "tavisel: Unable to write " + path + ": " + error + "\r\n");
  report(door, "Unable to write " + path + ": " + error);
  return false;
}

}  // namespace FILE_LOCAL
}  // namespace

std::string menu_directory(Door& door) {
  std::string dir = door.config.menu_path();
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir.push_back('\\');
  return dir;
}

std::string temp_menu_path(Door& door) { return bbs::temp_menu_file(door); }

void write_fallback_hand_off(Door& door) {
  auto source = FILE_LOCAL::open_current_menu(door);
  if (!source) return;
  source->file.close();
  RaMenuRecord fallback = source->header;
  fallback.make_automatic(9, "");
  FILE_LOCAL::write_temp_menu(door, {source->header, fallback});
}

void hand_off(Door& door, std::string_view hand_off_key) {
  close_bar_style(door);
  if (auto source = FILE_LOCAL::open_current_menu(door)) {
    std::vector<RaMenuRecord> records{source->header};
    const std::string key = term::upcase_ascii(hand_off_key);
    RaMenuRecord buffer = source->header;
    auto copy_matching = [&](FILE_LOCAL::DosFile& file) {
      bool matched = false;
      while (FILE_LOCAL::read_record(file, buffer)) {
        if (term::upcase_ascii(buffer.hot_key()) != key) continue;
        RaMenuRecord entry = buffer;
        entry.set_hot_key("\x01");
        records.push_back(entry);
        matched = true;
      }
      return matched;
    };
    if (!copy_matching(source->file)) {
      auto global = door.fs.open(menu_directory(door) + "GLOBALRA.MNU", FILE_LOCAL::Access::read,
                                 FILE_LOCAL::Share::compat);
      if (global) copy_matching(global.file);
    }
    RaMenuRecord back = buffer;
    back.make_automatic(1, door.menu->current_menu_name);
    records.push_back(back);
    FILE_LOCAL::write_temp_menu(door, records);
  }
  bbs::write_caller_record(door);
  platform::end_program(0);
}

}  // namespace door

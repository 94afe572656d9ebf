#include "bbs/system_log.h"

#include "bbs/limits.h"
#include "door.h"
#include "term/utils.h"

namespace bbs {

std::string log_file_name(Door& door) {
  std::string name = term::upcase_string(door.config.log_file());
  size_t star = name.find("*N");
  if (star != std::string::npos) name.replace(star, 2, term::int_to_str(door.call.node_number));
  return name;
}

std::string log_line_text(Door& door, std::string_view text) {
  const bool short_form = door.config.short_log_lines();
  std::string line = "> ";
  if (!short_form) {
    line += format_date(door, term::date_string(door), 4).substr(0, 6) + " ";
  }
  line += term::time_string(door, true, false) + " ";
  if (short_form) {
    line += " ";
  } else {
    line += "RA" + term::pad_left(term::int_to_str(door.call.node_number), 2, '0') + " ";
  }
  line += text;
  return line;
}

void log_line(Door& door, std::string_view text) {
  std::string name = log_file_name(door);
  if (term::trim_blanks(name).empty()) return;
  auto log = door.fs.open(name, platform::Access::read_write, platform::Share::deny_all);
  // Only a missing log is started anew; one that exists but will not open
  // (locked, read-only) is left alone rather than emptied.
  if (!log && log.error == platform::kDosFileNotFound) {
    log = door.fs.create(name, platform::Share::deny_all);
  }
  if (!log) return;
  auto size = log.file.size();
  if (!size || !log.file.seek(*size)) return;
  std::string line = log_line_text(door, text) + "\r\n";
  log.file.write(line.data(), line.size());
}

}  // namespace bbs

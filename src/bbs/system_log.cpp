#include "bbs/system_log.h"

#include "bbs/limits.h"
#include "bbs/shared_files.h"
#include "door.h"
#include "term/std_output.h"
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

namespace {
namespace FILE_LOCAL {

// Every node writes a line and lets go at once; a longer hold is a stuck node.
constexpr int kLogWaitMs = 1000;

// The sysop hears of a line RA's log did not get; the caller never does.
void log_failed(Door& door, const std::string& name, const std::string& why) {
  term::console_write(door, "tavisel: RA's log " + door.fs.dos_name(name) + ": " + why + "\r\n");
}

}  // namespace FILE_LOCAL
}  // namespace

void log_line(Door& door, std::string_view text) {
  std::string name = log_file_name(door);
  if (term::trim_blanks(name).empty()) return;
  // Opened, or created when missing, under one lock: two nodes starting the
  // log at once never empty each other's lines.
  auto log = open_when_free(door, name, platform::Access::read_write, platform::Share::deny_all,
                            FILE_LOCAL::kLogWaitMs, true);
  if (!log) return FILE_LOCAL::log_failed(door, name, log.message);
  auto size = log.file.size();
  if (!size) return FILE_LOCAL::log_failed(door, name, "its size cannot be read");
  const std::string line = log_line_text(door, text) + "\r\n";
  // One write of the whole line; a line that does not fit is taken back, so
  // the next one starts on a line of its own.
  if (log.file.write_at(*size, line.data(), line.size())) return;
  static_cast<void>(log.file.truncate(*size));  // as far as the file lets
  FILE_LOCAL::log_failed(door, name, "the line \"" + std::string(text) + "\" could not be written");
}

}  // namespace bbs

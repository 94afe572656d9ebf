#include "bbs/node_files.h"

#include <algorithm>
#include <optional>

#include "bbs/shared_files.h"
#include "door.h"
#include "term/text_codes.h"
#include "term/utils.h"

namespace bbs {

namespace {
namespace FILE_LOCAL {

using platform::Access;
using platform::Share;

constexpr const char* kUseronFile = "UserOn.BBS";
constexpr const char* kPageStatFile = "PageStat.RA";

std::string activity_file_name(Door& door) {
  return sem_dir(door) + "UserDoes." + term::int_to_str(door.call.node_number);
}

// A whole decimal number, blanks around it allowed; nullopt for anything else.
std::optional<int> whole_number(std::string_view text) {
  std::string t = term::trim_blanks(text);
  if (t.empty() || t.size() > 9) return std::nullopt;
  size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  if (i == t.size()) return std::nullopt;
  for (size_t j = i; j < t.size(); ++j)
    if (t[j] < '0' || t[j] > '9') return std::nullopt;
  return term::text_to_int(t);
}

}  // namespace FILE_LOCAL
}  // namespace

std::string sem_dir(Door& door) {
  std::string path = term::trim_blanks(door.config.semaphore_path());
  return path.empty() ? door.layer.ra_dir : term::with_backslash(path);
}

void set_activity_text(Door& door, std::string_view text) {
  if (!door.config.multi_line() || door.call.node_number == kNodeUnknown) return;
  // Written over in place and cut only where the old text was longer: a
  // file truncated to nothing is flushed to the disk at its close (ext4),
  // and the activity is written twice before the caller's first screen.
  auto file =
      door.fs.open_or_create(FILE_LOCAL::activity_file_name(door), FILE_LOCAL::Share::deny_all);
  if (!file) return;
  std::string line(text.substr(0, std::min(text.size(), kActivityTextLimit)));
  line += "\r\n";
  if (!file.file.write(line.data(), line.size())) return;
  // A file that cannot be cut keeps old text after the line's end, where readers stop.
  if (file.size > line.size()) static_cast<void>(file.file.truncate(line.size()));
}

void remove_activity_file(Door& door) {
  // On the way out; a file that stays is written afresh by the next run.
  if (door.call.node_number != kNodeUnknown)
    static_cast<void>(door.fs.remove(FILE_LOCAL::activity_file_name(door)));
}

bool write_useron_record(Door& door) {
  if (door.call.useron_index < 0) return false;
  UseronRecord entry = door.call.useron_record;
  entry.set_name(door.record.user_name());
  entry.set_handle(door.record.handle());
  entry.set_city(door.record.location());
  auto file = door.fs.open(door.layer.ra_dir + FILE_LOCAL::kUseronFile,
                           FILE_LOCAL::Access::read_write, FILE_LOCAL::Share::deny_none);
  if (!file) return false;
  const uint64_t at = static_cast<uint64_t>(door.call.useron_index) * UseronRecord::kSize;
  return file.file.write_at(at, entry.bytes.data(), entry.bytes.size());
}

int read_paging_status(Door& door) {
  auto file = door.fs.open(door.layer.ra_dir + FILE_LOCAL::kPageStatFile, FILE_LOCAL::Access::read,
                           FILE_LOCAL::Share::deny_write);
  std::string line;
  if (!file || !file.file.read_line(line)) return kPagingByHours;
  return FILE_LOCAL::whole_number(line).value_or(kPagingByHours);
}

bool write_paging_status(Door& door, int n) {
  auto file =
      door.fs.create(door.layer.ra_dir + FILE_LOCAL::kPageStatFile, FILE_LOCAL::Share::deny_all);
  if (!file) return false;
  std::string line = term::int_to_str(n) + "\r\n";
  return file.file.write(line.data(), line.size());
}

bool paging_allowed_now(Door& door) {
  const int status = read_paging_status(door);
  if (status == kPagingOff) return false;
  if (status == kPagingOn) return true;
  // Any other status pages by the configured hours, like status 1. The times
  // are HH:MM texts and compare as texts.
  const int weekday = door.dev.clock->now().weekday;
  const std::string start = door.config.paging_start(weekday);
  const std::string end = door.config.paging_end(weekday);
  const std::string now = term::time_string(door, false, false);
  if (start < end) return start < now && now < end;
  return now > start || now < end;  // over midnight, or start = end
}

std::string node_message_text(Door& door, std::string_view message) {
  // Stored as typed, for RA's nodes as well as ours, but without control
  // characters: the file's reader acts on those.
  std::string text = "\r\n\r\n";
  text += "\x0b]497 " + term::without_control_chars(door.record.user_name()) + " ";
  text += "\x0b]496 " + term::int_to_str(door.call.node_number) + ":\r\n";
  text += "\"" + term::without_control_chars(message) + "\"\r\n";
  text += "\r\n";
  text += "\x0b]258\x01\r\n";
  return text;
}

bool append_node_message(Door& door, int node, std::string_view message) {
  const std::string name = sem_dir(door) + "Node" + term::int_to_str(node) + ".RA";
  const std::string text = node_message_text(door, message);
  const uint64_t start = door.dev.clock ? door.dev.clock->monotonic_ms() : 0;
  for (;;) {
    const uint64_t waited = door.dev.clock ? door.dev.clock->monotonic_ms() - start : 0;
    const int left =
        kNodeFileWaitMs - static_cast<int>(std::min<uint64_t>(waited, kNodeFileWaitMs));
    // Created and appended to under one lock: no other sender's message is
    // emptied away, and the reader takes the file only between two of them.
    auto file = open_when_free(door, name, FILE_LOCAL::Access::read_write,
                               FILE_LOCAL::Share::deny_all, left, true);
    if (!file) return false;
    if (file.file.unlinked()) {
      // The reader took this file away while we waited for it: a new one.
      if (left == 0) return false;
      continue;
    }
    auto size = file.file.size();
    if (!size) return false;
    if (file.file.write_at(*size, text.data(), text.size())) return true;
    // Half a message would glue the reader's next one to it.
    static_cast<void>(file.file.truncate(*size));  // as far as the file lets; the write failed
    return false;
  }
}

}  // namespace bbs

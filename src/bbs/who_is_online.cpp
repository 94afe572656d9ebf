#include "bbs/who_is_online.h"

#include <optional>

#include "bbs/language.h"
#include "bbs/node_files.h"
#include "door.h"
#include "platform/control_chars.h"
#include "records/useron_record.h"
#include "term/keys.h"
#include "term/line_input.h"
#include "term/std_output.h"
#include "term/text_codes.h"
#include "term/utils.h"

namespace bbs {

namespace {
namespace FILE_LOCAL {

constexpr const char* kUseronFile = "UserOn.BBS";
constexpr uint8_t kListAndAsk = 0, kListOnly = 255;
constexpr uint8_t kMessageLimit = 78;

void line_end(Door& door) { term::std_write(door, "\r\n"); }

platform::OpenResult open_useron(Door& door) {
  return door.fs.open(door.layer.ra_dir + kUseronFile, platform::Access::read,
                      platform::Share::deny_write);
}

// The next whole record; a short piece at the end is no record.
bool read_entry(platform::DosFile& file, UseronRecord& entry) {
  return file.read(entry.bytes.data(), entry.bytes.size()) ==
         static_cast<long>(UseronRecord::kSize);
}

// The sysop is left out of the list when CONFIG.RA says so.
bool hidden_sysop(Door& door, const UseronRecord& entry) {
  return door.config.exclude_sysop_from_list() && entry.name() == door.config.sysop_name();
}

std::string status_text(Door& door, const UseronRecord& entry) {
  const uint8_t status = entry.status();
  if (status <= 5) return prompt_text(door, prompt::line_status(status));
  // 255: the entry carries its own status text.
  if (status == 255 && !entry.status_text().empty()) return term::literal_text(entry.status_text());
  return "Unknown";
}

// The list of the callers on every line; false when USERON.BBS would not open.
bool show_list(Door& door) {
  line_end(door);
  term::std_write(door, who_list_heading(door));
  auto file = open_useron(door);
  if (!file) {
    line_end(door);
    return false;
  }
  UseronRecord entry;
  for (int k = 1; read_entry(file.file, entry); ++k) {
    if (entry.name().empty() || entry.line() != k || hidden_sysop(door, entry)) continue;
    term::std_write(door, who_list_line(door, entry));
  }
  return true;
}

// The line number typed at the line prompt: at most two digits, no leading zero.
uint8_t read_line_number(Door& door) {
  line_end(door);
  term::std_write(door, prompt_text(door, prompt::kChooseLine));
  int number = 0;
  for (;;) {
    const uint8_t k = term::read_key(door);
    if (k == ctl::kEnter) return static_cast<uint8_t>(number);
    if (k == 0) {
      term::read_key(door);  // an extended key is no digit
    } else if (k >= '0' && k <= '9') {
      const int digit = k - '0';
      if (number < 10 && (number > 0 || digit > 0)) {
        term::std_write(door, std::string(1, static_cast<char>(k)));
        number = 10 * number + digit;
      }
    } else if (k == ctl::kBackspace && number > 0) {
      term::std_write(door, "\b \b");
      number /= 10;
    }
  }
}

std::optional<UseronRecord> find_line(Door& door, uint8_t n) {
  auto file = open_useron(door);
  if (!file) return std::nullopt;
  UseronRecord entry;
  while (read_entry(file.file, entry))
    if (entry.line() == n) return entry;
  return std::nullopt;
}

void press_enter(Door& door) {
  term::std_write(door, prompt_text(door, prompt::kPressEnter));
  term::wait_key_in(door, "\r");
}

// The message typed for another line; empty when the caller gave up with Esc.
std::string read_message(Door& door) {
  std::string text;
  const uint8_t end = term::edit_line(door, text, kMessageLimit, term::key_range(32, 127),
                                      term::key_set("\r\x1b"), 176);
  return end == ctl::kEsc ? std::string() : text;
}

void send_message(Door& door, uint8_t n) {
  std::optional<UseronRecord> entry = find_line(door, n);
  if (!entry || entry->name().empty() || hidden_sysop(door, *entry)) {
    term::std_writeln(door, prompt_text(door, prompt::kNobodyOnLine));
    press_enter(door);
    return;
  }
  const std::string name = entry->name();
  if (entry->do_not_disturb()) {
    term::std_writeln(door, term::literal_text(name.substr(0, name.find(' '))) + " " +
                                prompt_text(door, prompt::kDoNotDisturb));
    press_enter(door);
    return;
  }
  line_end(door);
  term::std_writeln(
      door, "`a11:" + prompt_text(door, prompt::kMessageTo) + " " + term::literal_text(name) + " ");
  term::std_write(door, "`a15::");
  const std::string message = read_message(door);
  line_end(door);
  if (message.empty()) {
    term::std_writeln(door, prompt_text(door, prompt::kAborted));
    return;
  }
  line_end(door);
  term::std_write(door, "`a3:" + prompt_text(door, prompt::kProcessing));
  // A message that could not be stored is not reported as sent.
  const bool sent = append_node_message(door, n, message);
  term::std_writeln(door, prompt_text(door, sent ? prompt::kMessageSent : prompt::kAborted));
}

}  // namespace FILE_LOCAL
}  // namespace

std::string who_list_heading(Door& door) {
  std::string title = prompt_text(door, prompt::kCallersOnLine) + " " + door.config.system_name();
  title = title.substr(0, std::min<size_t>(title.size(), 80));
  const std::string x = term::int_to_str(40 - static_cast<int>(title.size() / 2));
  std::string text = "`x" + x + ":`a15:" + title + "\r\n";
  text += "`x" + x + ":`a12:`d196," + term::int_to_str(static_cast<int>(title.size())) + ":\r\n";
  text += "`a10:\r\n";
  text += "`x1:" + prompt_text(door, prompt::kCallersHeading) + "\r\n";
  text += "`a2:`d196,79:\r\n";
  return text;
}

std::string who_list_line(Door& door, const UseronRecord& entry) {
  const std::string name = entry.name(), city = entry.city();
  std::string line = "`x1:`a11:" + term::literal_text(name.substr(0, 28));
  line += "`x30:`a15:" + term::pad_left(term::int_to_str(entry.line()), 2, ' ');
  line += "`x37:" + term::pad_left(term::int_to_str(entry.baud()), 2, ' ');
  line += "`x48:" + FILE_LOCAL::status_text(door, entry);
  line += "`x59:`a14:" + term::literal_text(city.substr(0, 21));
  line += "`a11:\r\n";
  return line;
}

void who_is_online(Door& door, uint8_t n) {
  if (n == FILE_LOCAL::kListAndAsk || n == FILE_LOCAL::kListOnly) {
    if (!FILE_LOCAL::show_list(door)) return;
    if (n == FILE_LOCAL::kListOnly) return;
    n = FILE_LOCAL::read_line_number(door);
  }
  FILE_LOCAL::line_end(door);
  if (n == 0) return;
  FILE_LOCAL::send_message(door, n);
}

}  // namespace bbs

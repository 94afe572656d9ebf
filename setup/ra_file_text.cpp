#include "ra_file_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "bbs/limits.h"
#include "cp437_text.h"
#include "records/bytes.h"
#include "records/caller_record.h"
#include "records/ra_menu_record.h"
#include "records/useron_record.h"
#include "term/utils.h"
#include "text_helpers.h"

namespace setup {

namespace {
namespace FILE_LOCAL {

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

template <typename Record>
Record record_at(std::string_view bytes, size_t index) {
  Record r;
  size_t at = index * Record::kSize;
  size_t n = std::min(Record::kSize, bytes.size() - at);
  std::copy_n(bytes.data() + at, n, reinterpret_cast<char*>(r.bytes.data()));
  return r;
}

// "name  value" lines with the values in one column.
void line(std::string& out, std::string_view name, const std::string& value) {
  std::string n = "  " + std::string(name);
  if (n.size() < 24) n.resize(24, ' ');
  out += n + " " + value + "\n";
}

std::string number(long v) { return std::to_string(v); }
std::string records_of(size_t n, int size) {
  return number(static_cast<long>(n)) + (n == 1 ? " record of " : " records of ") + number(size) +
         " bytes";
}

// Whether an RA menu record is open to every caller at every time on every
// node, as the entries the door writes are.
bool open_to_all(const RaMenuRecord& r) {
  auto zero = [&](size_t off, size_t n) {
    return std::all_of(r.bytes.begin() + static_cast<long>(off),
                       r.bytes.begin() + static_cast<long>(off + n),
                       [](uint8_t b) { return b == 0; });
  };
  auto all_255 = [&](size_t off, size_t n) {
    return std::all_of(r.bytes.begin() + static_cast<long>(off),
                       r.bytes.begin() + static_cast<long>(off + n),
                       [](uint8_t b) { return b == 255; });
  };
  bool times = true;
  for (int d = 0; d < 7; ++d) times = times && r.start_time(d) == 0 && r.stop_time(d) == 1439;
  return zero(1, 4) && zero(9, 4) && zero(19, 20) && all_255(39, 64) && times;
}

std::string hot_key_text(const std::string& key) {
  if (key == "\x01") return "^A (runs at once)";
  return quoted_display(key);
}

}  // namespace FILE_LOCAL
}  // namespace

std::optional<InspectKind> inspect_kind_for(std::string_view file_name) {
  size_t slash = file_name.find_last_of("/\\");
  std::string base =
      term::upcase_ascii(slash == std::string_view::npos ? file_name : file_name.substr(slash + 1));
  if (FILE_LOCAL::ends_with(base, ".MNU")) return InspectKind::menu;
  if (base == "EXITINFO.BBS") return InspectKind::exitinfo;
  if (base == "USERON.BBS") return InspectKind::useron;
  return std::nullopt;
}

std::optional<InspectKind> inspect_kind_by_word(std::string_view word) {
  std::string w = term::upcase_ascii(word);
  if (w == "MNU" || w == "MENU") return InspectKind::menu;
  if (w == "EXITINFO") return InspectKind::exitinfo;
  if (w == "USERON") return InspectKind::useron;
  return std::nullopt;
}

std::string inspect_menu_file(std::string_view bytes) {
  size_t n = bytes.size() / RaMenuRecord::kSize;
  size_t stray = bytes.size() % RaMenuRecord::kSize;
  std::string out = "RA menu file: " + FILE_LOCAL::records_of(n, 464);
  if (n > 0)
    out += n == 1 ? std::string(" (the header and no entries)")
                  : " (the header and " + FILE_LOCAL::number(static_cast<long>(n - 1)) +
                        (n == 2 ? " entry)" : " entries)");
  out += "\n";
  if (stray)
    out += "and " + FILE_LOCAL::number(static_cast<long>(stray)) +
           " bytes after the last whole record\n";
  for (size_t i = 0; i < n; ++i) {
    RaMenuRecord r = FILE_LOCAL::record_at<RaMenuRecord>(bytes, i);
    out += "\nrecord " + FILE_LOCAL::number(static_cast<long>(i + 1)) +
           (i == 0 ? " (header)" : "") + "\n";
    std::string type = FILE_LOCAL::number(r.type());
    if (r.type() == 1) type += " (go to the menu named in data)";
    FILE_LOCAL::line(out, "type", type);
    FILE_LOCAL::line(out, "hot key", FILE_LOCAL::hot_key_text(r.hot_key()));
    FILE_LOCAL::line(out, "display", quoted_display(r.display()));
    FILE_LOCAL::line(out, "data", quoted_display(r.data()));
    if (i > 0)
      FILE_LOCAL::line(
          out, "access",
          FILE_LOCAL::open_to_all(r) ? "everybody, at any time, on any node" : "restricted");
  }
  return out;
}

std::string inspect_exitinfo(std::string_view bytes) {
  CallerRecord c = FILE_LOCAL::record_at<CallerRecord>(
      bytes.substr(0, std::min(bytes.size(), CallerRecord::kSize)), 0);
  std::string out =
      "EXITINFO.BBS: " + FILE_LOCAL::number(static_cast<long>(bytes.size())) + " bytes";
  if (bytes.size() < CallerRecord::kSize) out += " (short: the rest reads as 0)";
  if (bytes.size() > CallerRecord::kSize) out += " (the door keeps the bytes after the record)";
  out += "\n\nCall\n";
  FILE_LOCAL::line(out, "baud",
                   FILE_LOCAL::number(c.baud()) + (c.baud() == 0 ? " (local call)" : ""));
  FILE_LOCAL::line(out, "time_limit", FILE_LOCAL::number(c.time_limit()) + " minutes left");
  FILE_LOCAL::line(out, "elapsed", FILE_LOCAL::number(c.elapsed()) + " minutes used today");
  FILE_LOCAL::line(out, "download_limit", FILE_LOCAL::number(c.download_limit()) + " KB");
  FILE_LOCAL::line(out, "time_of_creation", quoted_display(c.time_of_creation()));
  FILE_LOCAL::line(out, "wants_chat", c.wants_chat() ? "yes" : "no");
  FILE_LOCAL::line(out, "number_pages", FILE_LOCAL::number(c.number_pages()));
  FILE_LOCAL::line(out, "status_line",
                   FILE_LOCAL::number(c.status_line()) + (c.status_line() == 10 ? " (none)" : ""));
  FILE_LOCAL::line(out, "error_free_connect", c.error_free_connect() ? "yes" : "no");
  FILE_LOCAL::line(out, "sysop_next", c.sysop_next() ? "yes" : "no");
  FILE_LOCAL::line(out, "rip_mode", c.rip_mode() ? "yes" : "no");
  FILE_LOCAL::line(out, "emsi_login", c.emsi_login() ? "yes" : "no");
  FILE_LOCAL::line(out, "emsi_capabilities", quoted_display(c.emsi_capabilities()));
  FILE_LOCAL::line(out, "emsi_requests", quoted_display(c.emsi_requests()));
  FILE_LOCAL::line(out, "emsi_software", quoted_display(c.emsi_software()));
  FILE_LOCAL::line(out, "user_record", FILE_LOCAL::number(c.user_record()));

  out += "\nSystem\n";
  FILE_LOCAL::line(out, "total_calls", FILE_LOCAL::number(c.total_calls()));
  FILE_LOCAL::line(out, "last_caller", quoted_display(c.last_caller()));
  FILE_LOCAL::line(
      out, "event_status",
      FILE_LOCAL::number(c.event_status()) + (c.event_status() == 1 ? " (scheduled)" : ""));
  FILE_LOCAL::line(out, "event_start", quoted_display(c.event_start()));
  FILE_LOCAL::line(out, "event_errorlevel", FILE_LOCAL::number(c.event_errorlevel()));

  out += "\nCaller\n";
  FILE_LOCAL::line(out, "user_name", quoted_display(c.user_name()));
  FILE_LOCAL::line(out, "handle", quoted_display(c.handle()));
  FILE_LOCAL::line(out, "location", quoted_display(c.location()));
  FILE_LOCAL::line(out, "address1", quoted_display(c.address1()));
  FILE_LOCAL::line(out, "address2", quoted_display(c.address2()));
  FILE_LOCAL::line(out, "address3", quoted_display(c.address3()));
  FILE_LOCAL::line(out, "data_phone", quoted_display(c.data_phone()));
  FILE_LOCAL::line(out, "voice_phone", quoted_display(c.voice_phone()));
  FILE_LOCAL::line(out, "comment", quoted_display(c.comment()));
  FILE_LOCAL::line(out, "security", FILE_LOCAL::number(c.security()));
  const char* sets = "ABCD";
  for (int s = 0; s < 4; ++s)
    FILE_LOCAL::line(out, std::string("flags ") + sets[s], bbs::flags_text(c.flags(s)));
  std::string attr = FILE_LOCAL::number(c.attribute());
  if (c.uses_ansi()) attr += " (ANSI)";
  if (c.wants_clear_screen()) attr += " (clear screen)";
  FILE_LOCAL::line(out, "attribute", attr);
  FILE_LOCAL::line(out, "attribute2",
                   FILE_LOCAL::number(c.attribute2()) + (c.uses_avatar() ? " (AVATAR)" : ""));
  FILE_LOCAL::line(out, "screen_length", FILE_LOCAL::number(c.screen_length()));
  FILE_LOCAL::line(out, "language", FILE_LOCAL::number(c.language()));
  FILE_LOCAL::line(out, "date_format", FILE_LOCAL::number(c.date_format()));
  FILE_LOCAL::line(out, "group", FILE_LOCAL::number(c.group()));
  FILE_LOCAL::line(out, "sex", FILE_LOCAL::number(c.sex()));
  FILE_LOCAL::line(out, "birth_date", quoted_display(c.birth_date()));
  FILE_LOCAL::line(out, "first_date", quoted_display(c.first_date()));
  FILE_LOCAL::line(out, "last_date", quoted_display(c.last_date()));
  FILE_LOCAL::line(out, "last_time", quoted_display(c.last_time()));
  FILE_LOCAL::line(out, "subscription_date", quoted_display(c.subscription_date()));
  FILE_LOCAL::line(out, "password_crc", FILE_LOCAL::number(c.password_crc()));
  FILE_LOCAL::line(out, "last_pwd_change", FILE_LOCAL::number(c.last_pwd_change()));
  FILE_LOCAL::line(out, "last_dob_check", FILE_LOCAL::number(c.last_dob_check()));
  FILE_LOCAL::line(out, "times_called", FILE_LOCAL::number(c.times_called()));
  FILE_LOCAL::line(out, "msgs_posted", FILE_LOCAL::number(c.msgs_posted()));
  FILE_LOCAL::line(out, "last_read", FILE_LOCAL::number(c.last_read()));
  FILE_LOCAL::line(
      out, "uploads",
      FILE_LOCAL::number(c.uploads()) + " files, " + FILE_LOCAL::number(c.uploads_k()) + " KB");
  FILE_LOCAL::line(
      out, "downloads",
      FILE_LOCAL::number(c.downloads()) + " files, " + FILE_LOCAL::number(c.downloads_k()) + " KB");
  FILE_LOCAL::line(out, "today_k", FILE_LOCAL::number(c.today_k()) + " KB");
  FILE_LOCAL::line(out, "credit", FILE_LOCAL::number(c.credit()));
  FILE_LOCAL::line(out, "pending", FILE_LOCAL::number(c.pending()));
  FILE_LOCAL::line(out, "forward_to", quoted_display(c.forward_to()));
  FILE_LOCAL::line(out, "msg_area", FILE_LOCAL::number(c.msg_area()));
  FILE_LOCAL::line(out, "msg_group", FILE_LOCAL::number(c.msg_group()));
  FILE_LOCAL::line(out, "file_area", FILE_LOCAL::number(c.file_area()));
  FILE_LOCAL::line(out, "file_group", FILE_LOCAL::number(c.file_group()));
  char protocol = static_cast<char>(c.default_protocol());
  FILE_LOCAL::line(out, "default_protocol",
                   protocol ? quoted_display(std::string(1, protocol)) : "none");

  out += "\nMenu stack\n";
  int pointer = c.menu_stack_pointer();
  FILE_LOCAL::line(out, "menu_stack_pointer",
                   FILE_LOCAL::number(pointer) +
                       (pointer >= 1 && pointer <= CallerRecord::kMenuStackSize
                            ? " (current menu " + quoted_display(c.menu_stack(pointer)) + ")"
                            : " (outside 1-50: no current menu)"));
  int last = std::clamp(pointer, 0, CallerRecord::kMenuStackSize);
  for (int i = 1; i <= CallerRecord::kMenuStackSize; ++i)
    if (!c.menu_stack(i).empty()) last = std::max(last, i);
  for (int i = 1; i <= last; ++i)
    FILE_LOCAL::line(out, "menu_stack " + FILE_LOCAL::number(i),
                     quoted_display(c.menu_stack(i)) + (i == pointer ? "  <- current" : ""));
  return out;
}

std::string inspect_useron(std::string_view bytes) {
  static constexpr std::array<const char*, 6> kStatus = {
      "browsing", "file transfer", "messages", "door", "sysop chat", "questionnaire"};
  size_t n = bytes.size() / UseronRecord::kSize;
  std::string out = "USERON.BBS: " + FILE_LOCAL::records_of(n, 214) + "\n";
  if (bytes.size() % UseronRecord::kSize)
    out += "and " + FILE_LOCAL::number(static_cast<long>(bytes.size() % UseronRecord::kSize)) +
           " bytes after the last whole record\n";
  for (size_t i = 0; i < n; ++i) {
    UseronRecord r = FILE_LOCAL::record_at<UseronRecord>(bytes, i);
    out += "\nrecord " + FILE_LOCAL::number(static_cast<long>(i + 1)) + "\n";
    if (r.name().empty()) {
      FILE_LOCAL::line(out, "name", "\"\" (line free)");
      continue;
    }
    FILE_LOCAL::line(out, "name", quoted_display(r.name()));
    FILE_LOCAL::line(out, "handle", quoted_display(r.handle()));
    FILE_LOCAL::line(out, "line",
                     FILE_LOCAL::number(r.line()) +
                         (r.line() != i + 1 ? " (not its place: left out of the list)" : ""));
    FILE_LOCAL::line(out, "speed", FILE_LOCAL::number(r.baud()) + " bps");
    FILE_LOCAL::line(out, "city", quoted_display(r.city()));
    std::string s = FILE_LOCAL::number(r.status());
    if (r.status() < kStatus.size()) s += std::string(" (") + kStatus[r.status()] + ")";
    if (r.status() == 255) s += " (" + quoted_display(r.status_text()) + ")";
    FILE_LOCAL::line(out, "status", s);
    FILE_LOCAL::line(
        out, "attribute",
        FILE_LOCAL::number(r.attribute()) + (r.do_not_disturb() ? " (do not disturb)" : ""));
  }
  return out;
}

std::string inspect(InspectKind kind, std::string_view bytes) {
  switch (kind) {
    case InspectKind::menu:
      return inspect_menu_file(bytes);
    case InspectKind::exitinfo:
      return inspect_exitinfo(bytes);
    case InspectKind::useron:
      return inspect_useron(bytes);
  }
  return {};
}

size_t inspect_size_limit(InspectKind kind) {
  switch (kind) {
    case InspectKind::menu:  // a header and entries counted in 16 bits
      return size_t{65536} * RaMenuRecord::kSize;
    case InspectKind::exitinfo:  // the record, and room for what a later RA appends
      return size_t{64} * 1024;
    case InspectKind::useron:  // one record a line, lines 1-255, and a spare
      return size_t{256} * UseronRecord::kSize;
  }
  return 0;
}

}  // namespace setup

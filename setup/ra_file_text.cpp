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

}  // namespace

std::optional<InspectKind> inspect_kind_for(std::string_view file_name) {
  size_t slash = file_name.find_last_of("/\\");
  std::string base =
      term::upcase_ascii(slash == std::string_view::npos ? file_name : file_name.substr(slash + 1));
  if (ends_with(base, ".MNU")) return InspectKind::menu;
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
  std::string out = "RA menu file: " + records_of(n, 464);
  if (n > 0)
    out += n == 1 ? std::string(" (the header and no entries)")
                  : " (the header and " + number(static_cast<long>(n - 1)) +
                        (n == 2 ? " entry)" : " entries)");
  out += "\n";
  if (stray)
    out += "and " + number(static_cast<long>(stray)) + " bytes after the last whole record\n";
  for (size_t i = 0; i < n; ++i) {
    RaMenuRecord r = record_at<RaMenuRecord>(bytes, i);
    out += "\nrecord " + number(static_cast<long>(i + 1)) + (i == 0 ? " (header)" : "") + "\n";
    std::string type = number(r.type());
    if (r.type() == 1) type += " (go to the menu named in data)";
    line(out, "type", type);
    line(out, "hot key", hot_key_text(r.hot_key()));
    line(out, "display", quoted_display(r.display()));
    line(out, "data", quoted_display(r.data()));
    if (i > 0)
      line(out, "access", open_to_all(r) ? "everybody, at any time, on any node" : "restricted");
  }
  return out;
}

std::string inspect_exitinfo(std::string_view bytes) {
  CallerRecord c =
      record_at<CallerRecord>(bytes.substr(0, std::min(bytes.size(), CallerRecord::kSize)), 0);
  std::string out = "EXITINFO.BBS: " + number(static_cast<long>(bytes.size())) + " bytes";
  if (bytes.size() < CallerRecord::kSize) out += " (short: the rest reads as 0)";
  if (bytes.size() > CallerRecord::kSize) out += " (the door keeps the bytes after the record)";
  out += "\n\nCall\n";
  line(out, "baud", number(c.baud()) + (c.baud() == 0 ? " (local call)" : ""));
  line(out, "time_limit", number(c.time_limit()) + " minutes left");
  line(out, "elapsed", number(c.elapsed()) + " minutes used today");
  line(out, "download_limit", number(c.download_limit()) + " KB");
  line(out, "time_of_creation", quoted_display(c.time_of_creation()));
  line(out, "wants_chat", c.wants_chat() ? "yes" : "no");
  line(out, "number_pages", number(c.number_pages()));
  line(out, "status_line", number(c.status_line()) + (c.status_line() == 10 ? " (none)" : ""));
  line(out, "error_free_connect", c.error_free_connect() ? "yes" : "no");
  line(out, "sysop_next", c.sysop_next() ? "yes" : "no");
  line(out, "rip_mode", c.rip_mode() ? "yes" : "no");
  line(out, "emsi_login", c.emsi_login() ? "yes" : "no");
  line(out, "emsi_capabilities", quoted_display(c.emsi_capabilities()));
  line(out, "emsi_requests", quoted_display(c.emsi_requests()));
  line(out, "emsi_software", quoted_display(c.emsi_software()));
  line(out, "user_record", number(c.user_record()));

  out += "\nSystem\n";
  line(out, "total_calls", number(c.total_calls()));
  line(out, "last_caller", quoted_display(c.last_caller()));
  line(out, "event_status",
       number(c.event_status()) + (c.event_status() == 1 ? " (scheduled)" : ""));
  line(out, "event_start", quoted_display(c.event_start()));
  line(out, "event_errorlevel", number(c.event_errorlevel()));

  out += "\nCaller\n";
  line(out, "user_name", quoted_display(c.user_name()));
  line(out, "handle", quoted_display(c.handle()));
  line(out, "location", quoted_display(c.location()));
  line(out, "address1", quoted_display(c.address1()));
  line(out, "address2", quoted_display(c.address2()));
  line(out, "address3", quoted_display(c.address3()));
  line(out, "data_phone", quoted_display(c.data_phone()));
  line(out, "voice_phone", quoted_display(c.voice_phone()));
  line(out, "comment", quoted_display(c.comment()));
  line(out, "security", number(c.security()));
  const char* sets = "ABCD";
  for (int s = 0; s < 4; ++s)
    line(out, std::string("flags ") + sets[s], bbs::flags_text(c.flags(s)));
  std::string attr = number(c.attribute());
  if (c.uses_ansi()) attr += " (ANSI)";
  if (c.wants_clear_screen()) attr += " (clear screen)";
  line(out, "attribute", attr);
  line(out, "attribute2", number(c.attribute2()) + (c.uses_avatar() ? " (AVATAR)" : ""));
  line(out, "screen_length", number(c.screen_length()));
  line(out, "language", number(c.language()));
  line(out, "date_format", number(c.date_format()));
  line(out, "group", number(c.group()));
  line(out, "sex", number(c.sex()));
  line(out, "birth_date", quoted_display(c.birth_date()));
  line(out, "first_date", quoted_display(c.first_date()));
  line(out, "last_date", quoted_display(c.last_date()));
  line(out, "last_time", quoted_display(c.last_time()));
  line(out, "subscription_date", quoted_display(c.subscription_date()));
  line(out, "password_crc", number(c.password_crc()));
  line(out, "last_pwd_change", number(c.last_pwd_change()));
  line(out, "last_dob_check", number(c.last_dob_check()));
  line(out, "times_called", number(c.times_called()));
  line(out, "msgs_posted", number(c.msgs_posted()));
  line(out, "last_read", number(c.last_read()));
  line(out, "uploads", number(c.uploads()) + " files, " + number(c.uploads_k()) + " KB");
  line(out, "downloads", number(c.downloads()) + " files, " + number(c.downloads_k()) + " KB");
  line(out, "today_k", number(c.today_k()) + " KB");
  line(out, "credit", number(c.credit()));
  line(out, "pending", number(c.pending()));
  line(out, "forward_to", quoted_display(c.forward_to()));
  line(out, "msg_area", number(c.msg_area()));
  line(out, "msg_group", number(c.msg_group()));
  line(out, "file_area", number(c.file_area()));
  line(out, "file_group", number(c.file_group()));
  char protocol = static_cast<char>(c.default_protocol());
  line(out, "default_protocol", protocol ? quoted_display(std::string(1, protocol)) : "none");

  out += "\nMenu stack\n";
  int pointer = c.menu_stack_pointer();
  line(out, "menu_stack_pointer",
       number(pointer) + (pointer >= 1 && pointer <= CallerRecord::kMenuStackSize
                              ? " (current menu " + quoted_display(c.menu_stack(pointer)) + ")"
                              : " (outside 1-50: no current menu)"));
  int last = std::clamp(pointer, 0, CallerRecord::kMenuStackSize);
  for (int i = 1; i <= CallerRecord::kMenuStackSize; ++i)
    if (!c.menu_stack(i).empty()) last = std::max(last, i);
  for (int i = 1; i <= last; ++i)
    line(out, "menu_stack " + number(i),
         quoted_display(c.menu_stack(i)) + (i == pointer ? "  <- current" : ""));
  return out;
}

std::string inspect_useron(std::string_view bytes) {
  static constexpr std::array<const char*, 6> kStatus = {
      "browsing", "file transfer", "messages", "door", "sysop chat", "questionnaire"};
  size_t n = bytes.size() / UseronRecord::kSize;
  std::string out = "USERON.BBS: " + records_of(n, 214) + "\n";
  if (bytes.size() % UseronRecord::kSize)
    out += "and " + number(static_cast<long>(bytes.size() % UseronRecord::kSize)) +
           " bytes after the last whole record\n";
  for (size_t i = 0; i < n; ++i) {
    UseronRecord r = record_at<UseronRecord>(bytes, i);
    out += "\nrecord " + number(static_cast<long>(i + 1)) + "\n";
    if (r.name().empty()) {
      line(out, "name", "\"\" (line free)");
      continue;
    }
    line(out, "name", quoted_display(r.name()));
    line(out, "handle", quoted_display(r.handle()));
    line(out, "line",
         number(r.line()) + (r.line() != i + 1 ? " (not its place: left out of the list)" : ""));
    line(out, "speed", number(r.baud()) + " bps");
    line(out, "city", quoted_display(r.city()));
    std::string s = number(r.status());
    if (r.status() < kStatus.size()) s += std::string(" (") + kStatus[r.status()] + ")";
    if (r.status() == 255) s += " (" + quoted_display(r.status_text()) + ")";
    line(out, "status", s);
    line(out, "attribute", number(r.attribute()) + (r.do_not_disturb() ? " (do not disturb)" : ""));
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

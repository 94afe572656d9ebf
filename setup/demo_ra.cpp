// RA's side of the demo tree: its configuration, the language, the limits, the
// caller on node 1 and the menus of ra.toml.
#include <toml++/toml.h>

#include "cp437_text.h"
#include "demo.h"
#include "demo_files.h"
#include "records/bytes.h"
#include "records/language_record.h"
#include "records/limits_record.h"
#include "records/ra_config.h"
#include "records/useron_record.h"

namespace setup {

namespace {
namespace FILE_LOCAL {

template <size_t N>
std::string image(const std::array<uint8_t, N>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), N);
}

std::string config_ra() {
  RaConfig c;
  auto& b = c.bytes;
  rec::put_u16(b, 0, 0x0200);
  for (int day = 0; day < 7; ++day) {
    rec::put_str(b, 595 + 6 * day, 5, "00:00");
    rec::put_str(b, 637 + 6 * day, 5, "23:59");
  }
  rec::put_str(b, 751, RaConfig::kPathMax, kDemoMenuDir);
  rec::put_str(b, 812, RaConfig::kPathMax, kDemoTextDir);
  rec::put_str(b, 995, RaConfig::kPathMax, "C:\\RA\\MSGBASE\\");
  rec::put_str(b, 1056, RaConfig::kPathMax, kDemoRaDir);
  rec::put_str(b, 1258, 30, "Tavisel Demo BBS");
  rec::put_str(b, 1374, 35, "Sam Sysop");
  rec::put_str(b, 1410, RaConfig::kPathMax, "C:\\RA\\RA.LOG");
  b[1524] = 15;  // status line: white on blue, highlights yellow
  b[1525] = 1;
  b[1528] = 14;
  b[1529] = 1;
  rec::put_flag(b, 1538, true);  // multi-line: the drop files live in each node's directory
  return image(b);
}

std::string modem_ra() {
  RaModemConfig m;
  rec::put_str(m.bytes, 843, 15, "/ARQ");
  return image(m.bytes);
}

std::string language_ra() {
  LanguageRecord r;
  r.set_name("English");
  r.set_ral_path("C:\\RA\\ENGLISH.RAL");
  r.set_text_path(kDemoTextDir);
  return image(r.bytes);
}

// The file position an index entry stands for drops one byte per 256; the
// smallest entry that gives the position.
uint16_t ral_entry_for(size_t position) {
  for (uint32_t v = static_cast<uint32_t>(position); v <= 0xFFFF; ++v)
    if (v - v / 256 == position) return static_cast<uint16_t>(v);
  return 0;
}

struct Prompt {
  int number;
  uint8_t colour;
  const char* text;
};

// A small compiled language file: the prompts below, in their colours; every
// other prompt is empty, so the door's own English text serves.
std::string english_ral() {
  static constexpr Prompt kPrompts[] = {
      {65, 12, "WARNING -- Time remaining:"},
      {66, 12, "* User Inactivity Timeout, Disconnecting *"},
      {67, 14, "You are about to be disconnected for inactivity!"},
      {69, 14, "Sysop breaking in for a chat:"},
      {71, 14, "Sysop chat mode ended"},
      {72, 7, "The sysop has gone to DOS; please hold on."},
      {73, 7, "The sysop is back."},
      {168, 11, "Callers On-Line to"},
      {258, 14, "Press (Enter) to continue:"},
      // A node message from another line: "<497> NAME <496> N:".
      {496, 14, "on line"},
      {497, 14, "Message from"},
  };
  const int count = kPrompts[std::size(kPrompts) - 1].number;
  std::string records;
  std::string index(2 + 2 * static_cast<size_t>(count), '\0');
  index[0] = static_cast<char>(count & 0xFF);
  index[1] = static_cast<char>(count >> 8);
  const size_t data_start = index.size();
  size_t next = 0;
  for (int n = 1; n <= count; ++n) {
    uint16_t entry = ral_entry_for(data_start + records.size());
    index[size_t{2} * n] = static_cast<char>(entry & 0xFF);
    index[size_t{2} * n + 1] = static_cast<char>(entry >> 8);
    if (next < std::size(kPrompts) && kPrompts[next].number == n) {
      records.push_back(static_cast<char>(kPrompts[next].colour));
      records += kPrompts[next].text;
      ++next;
    } else {
      records.push_back('\0');
    }
  }
  return index + records;
}

std::string limits_ra() {
  struct Level {
    uint16_t security, minutes, download_k;
  };
  static constexpr Level kLevels[] = {{10, 30, 100}, {100, 90, 2048}, {200, 999, 65000}};
  static constexpr uint16_t kSpeeds[] = {300,   1200,  2400,  4800,  7200,  9600,
                                         12000, 14400, 16800, 19200, 38400, 0};
  std::string out;
  for (const Level& l : kLevels) {
    LimitsRecord r;
    r.set_security(l.security);
    r.set_minutes_per_day(l.minutes);
    for (uint16_t speed : kSpeeds) r.set_download_limit(speed, l.download_k);
    out += image(r.bytes);
  }
  return out;
}

// An entry record open to every caller at any time on any node.
RaMenuRecord menu_entry(uint8_t type, std::string_view key, std::string_view data,
                        std::string_view display) {
  RaMenuRecord r;
  r.set_type(type);
  for (int i = 0; i < 32; ++i) r.bytes[39 + i] = 255;  // node mask
  for (int i = 0; i < 32; ++i) r.bytes[71 + i] = 255;  // group mask
  for (int d = 0; d < 7; ++d) rec::put_u16(r.bytes, 117 + 2 * d, 1439);
  r.set_display(display);
  r.set_hot_key(key);
  r.set_data(data);
  return r;
}

std::optional<std::string> cp437(const toml::node* node, const std::string& where,
                                 std::vector<std::string>& errors) {
  if (!node) return std::string();
  const auto* s = node->as_string();
  std::string bad;
  auto bytes = s ? utf8_to_cp437(s->get(), &bad) : std::nullopt;
  if (!bytes)
    errors.push_back(
        "ra.toml: " + where +
        (s ? ": \"" + bad + "\" has no character in code page 437" : ": expected a text"));
  return bytes;
}

}  // namespace FILE_LOCAL
}  // namespace

std::optional<std::vector<DemoRaMenu>> parse_demo_ra_menus(std::string_view text,
                                                           std::vector<std::string>& errors) {
  toml::table root;
  try {
    root = toml::parse(text, std::string_view("ra.toml"));
  } catch (const toml::parse_error& e) {
    errors.push_back("ra.toml: " + std::string(e.description()));
    return std::nullopt;
  }
  std::vector<DemoRaMenu> menus;
  const toml::array* list = root["menu"].as_array();
  if (!list) errors.push_back("ra.toml: no [[menu]] tables");
  for (size_t m = 0; list && m < list->size(); ++m) {
    const toml::table* t = list->get(m)->as_table();
    std::string where = "menu " + std::to_string(m + 1);
    if (!t) {
      errors.push_back("ra.toml: " + where + ": expected a table");
      continue;
    }
    DemoRaMenu menu;
    auto name = FILE_LOCAL::cp437(t->get("name"), where + ": name", errors);
    auto prompt = FILE_LOCAL::cp437(t->get("prompt"), where + ": prompt", errors);
    if (!name || name->empty() || name->size() > 8) {
      errors.push_back("ra.toml: " + where + ": name must be 1 to 8 characters");
      continue;
    }
    menu.name = *name;
    RaMenuRecord header;
    header.set_display(prompt.value_or(""));
    menu.records.push_back(header);
    const toml::array* entries = t->get("entries") ? t->get("entries")->as_array() : nullptr;
    for (size_t i = 0; entries && i < entries->size(); ++i) {
      std::string at = where + " (" + menu.name + "), entry " + std::to_string(i + 1);
      const toml::table* e = entries->get(i)->as_table();
      if (!e) {
        errors.push_back("ra.toml: " + at + ": expected a table");
        continue;
      }
      auto key = FILE_LOCAL::cp437(e->get("key"), at + ": key", errors);
      auto data = FILE_LOCAL::cp437(e->get("data"), at + ": data", errors);
      auto display = FILE_LOCAL::cp437(e->get("display"), at + ": display", errors);
      auto type = (*e)["type"].value<int64_t>();
      if (!type || *type < 0 || *type > 255) errors.push_back("ra.toml: " + at + ": type 0-255");
      if (key && data && display && type)
        menu.records.push_back(
            FILE_LOCAL::menu_entry(static_cast<uint8_t>(*type), *key, *data, *display));
    }
    menus.push_back(std::move(menu));
  }
  if (!errors.empty()) return std::nullopt;
  return menus;
}

CallerRecord demo_caller_record() {
  CallerRecord r;
  r.set_baud(0);
  r.set_total_calls(1234);
  r.set_last_caller("Sam Sysop");
  r.set_user_name(kDemoCaller);
  r.set_location("Loopback");
  r.set_handle("Demo");
  r.set_data_phone("555-0100");
  r.set_voice_phone("555-0199");
  r.set_comment("Made by tavisel-setup demo");
  r.set_last_time("20:15");
  r.set_last_date("12-20-26");
  r.set_attribute(8 | 2);  // ANSI, clear-screen codes
  r.set_flags(0, 1);       // flag A1, which the jump menu asks for
  r.set_security(100);
  r.set_times_called(42);
  r.set_screen_length(24);
  r.set_first_date("01-15-94");
  r.set_birth_date("06-01-70");
  r.set_language(1);
  r.set_date_format(2);
  r.set_default_protocol('Z');
  r.set_time_limit(60);
  r.set_download_limit(2048);
  r.set_menu_stack(1, kDemoTopMenu);
  r.set_menu_stack_pointer(1);
  r.set_status_line(1);
  return r;
}

void make_remote_caller(CallerRecord& record, std::string_view name) {
  record.set_baud(38400);
  record.set_user_name(name);
  record.set_handle(name);
  record.set_attribute(record.attribute() | 8);
  record.set_error_free_connect(true);
}

std::string demo_dorinfo(const CallerRecord& r) {
  const bool local = r.baud() == 0;
  std::string name = r.user_name();
  size_t blank = name.find(' ');
  std::string first = name.substr(0, blank);
  std::string last = blank == std::string::npos ? std::string() : name.substr(blank + 1);
  std::string lines[] = {"Tavisel Demo BBS",
                         "Sam",
                         "Sysop",
                         local ? "COM0" : "COM1",
                         std::to_string(r.baud()) + " BAUD,N,8,1",
                         " 0",
                         first,
                         last,
                         r.location(),
                         "1",
                         std::to_string(r.security()),
                         std::to_string(r.time_limit())};
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::string demo_useron_record(const CallerRecord& r, int line) {
  UseronRecord u;
  u.set_name(r.user_name());
  u.set_handle(r.handle());
  u.set_line(static_cast<uint8_t>(line));
  u.set_baud(r.baud());
  u.set_city(r.location());
  u.set_status(3);  // in a door
  return FILE_LOCAL::image(u.bytes);
}

std::vector<DemoFile> demo_ra_files(const std::vector<DemoRaMenu>& menus) {
  std::vector<DemoFile> files = {
      {"RA/CONFIG.RA", FILE_LOCAL::config_ra()},     {"RA/MODEM.RA", FILE_LOCAL::modem_ra()},
      {"RA/LANGUAGE.RA", FILE_LOCAL::language_ra()}, {"RA/ENGLISH.RAL", FILE_LOCAL::english_ral()},
      {"RA/LIMITS.RA", FILE_LOCAL::limits_ra()},
  };
  CallerRecord caller = demo_caller_record();
  files.push_back({"RA/USERON.BBS", demo_useron_record(caller, 1)});
  files.push_back({"NODE1/EXITINFO.BBS", FILE_LOCAL::image(caller.bytes)});
  files.push_back({"NODE1/DORINFO1.DEF", demo_dorinfo(caller)});
  for (const DemoRaMenu& m : menus) {
    std::string bytes;
    for (const RaMenuRecord& r : m.records) bytes += FILE_LOCAL::image(r.bytes);
    files.push_back({"RA/MENUS/" + m.name + ".MNU", bytes});
  }
  for (const EmbeddedFile& f : demo_sources()) {
    std::string_view name = f.name;
    if (name.rfind("text/", 0) == 0)
      files.push_back({"RA/TXT/" + std::string(name.substr(5)), std::string(f.bytes())});
  }
  return files;
}

}  // namespace setup

#pragma once
// An RA tree in a temporary directory, written byte by byte from field values
// at the formats' offsets (never through the door's record classes, so that a
// wrong offset on either side shows):
//
//   support::RaTree t;
//   t.config().menu_path(t.menu_dir()).multi_line(true);
//   t.exitinfo().user_name("Joe").baud(0).menu_stack(1, "MAIN").menu_pointer(1);
//   t.menu("MAIN", {{"F", 7, "data"}});
//   t.write();
//   t.attach(door);   // start directory, RA variable and drive map of the door
//
// Layout: <root>/NODE1/ is the node's start directory, <root>/RA/ RA's system
// directory, <root>/RA/MENUS/ its menu directory; drive C: maps to <root>.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/exitinfo_offsets.h"

struct Door;

namespace support {

// A fixed-size byte image with little-endian fields and length-prefixed
// strings put at offsets; Self is the derived image, for chaining.
template <class Self>
class ByteImage {
 public:
  explicit ByteImage(size_t size) : bytes(size, '\0') {}
  Self& u8(size_t off, uint8_t v) {
    at(off, 1);
    bytes[off] = static_cast<char>(v);
    return self();
  }
  Self& u16(size_t off, uint16_t v) {
    u8(off, static_cast<uint8_t>(v));
    return u8(off + 1, static_cast<uint8_t>(v >> 8));
  }
  Self& u32(size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(off + i, static_cast<uint8_t>(v >> (8 * i)));
    return self();
  }
  // Length byte, then the characters.
  Self& str(size_t off, std::string_view text) {
    u8(off, static_cast<uint8_t>(text.size()));
    at(off + 1, text.size());
    bytes.replace(off + 1, text.size(), text);
    return self();
  }
  Self& fill(size_t off, size_t count, uint8_t v) {
    at(off, count);
    bytes.replace(off, count, count, static_cast<char>(v));
    return self();
  }
  // The file may be written shorter or longer than the record.
  Self& resize(size_t size) {
    bytes.resize(size, '\0');
    return self();
  }
  std::string bytes;

 private:
  void at(size_t off, size_t count) {
    if (off + count > bytes.size()) bytes.resize(off + count, '\0');
  }
  Self& self() { return static_cast<Self&>(*this); }
};

class RawImage : public ByteImage<RawImage> {
 public:
  explicit RawImage(size_t size) : ByteImage(size) {}
};

// CONFIG.RA, 6331 bytes.
class ConfigImage : public ByteImage<ConfigImage> {
 public:
  ConfigImage() : ByteImage(6331) {}
  ConfigImage& version(uint16_t v) { return u16(0, v); }
  ConfigImage& paging_hours(int weekday, std::string_view start, std::string_view end) {
    str(595 + 6 * weekday, start);
    return str(637 + 6 * weekday, end);
  }
  ConfigImage& menu_path(std::string_view v) { return str(751, v); }
  ConfigImage& text_path(std::string_view v) { return str(812, v); }
  ConfigImage& msg_base_path(std::string_view v) { return str(995, v); }
  ConfigImage& sys_path(std::string_view v) { return str(1056, v); }
  ConfigImage& system_name(std::string_view v) { return str(1258, v); }
  ConfigImage& sysop_name(std::string_view v) { return str(1374, v); }
  ConfigImage& log_file(std::string_view v) { return str(1410, v); }
  ConfigImage& direct_video(bool v) { return u8(1475, v); }
  ConfigImage& snow_check(bool v) { return u8(1476, v); }
  ConfigImage& exclude_sysop(bool v) { return u8(1490, v); }
  ConfigImage& status_colours(uint8_t fg, uint8_t bg, uint8_t hi_fg, uint8_t hi_bg) {
    u8(1524, fg).u8(1525, bg).u8(1528, hi_fg);
    return u8(1529, hi_bg);
  }
  ConfigImage& multi_line(bool v) { return u8(1538, v); }
  ConfigImage& short_log(bool v) { return u8(1547, v); }
  ConfigImage& alt_f_command(int n, std::string_view v) { return str(1552 + 61 * (n - 1), v); }
  ConfigImage& external_chat(std::string_view v) { return str(2822, v); }
  ConfigImage& shell_swap(bool v) { return u8(3026, v); }
  ConfigImage& semaphore_path(std::string_view v) { return str(3027, v); }
};

// MODEM.RA, 1159 bytes.
class ModemImage : public ByteImage<ModemImage> {
 public:
  ModemImage() : ByteImage(1159) {}
  ModemImage& break_after_purge(bool v) { return u8(10, v); }
  ModemImage& error_free_text(std::string_view v) { return str(843, v); }
};

// EXITINFO.BBS, 2363 bytes.
class ExitInfoImage : public ByteImage<ExitInfoImage> {
 public:
  ExitInfoImage() : ByteImage(exitinfo::kSize) {}
  ExitInfoImage& baud(uint16_t v) { return u16(exitinfo::kBaud, v); }
  ExitInfoImage& total_calls(int32_t v) {
    return u32(exitinfo::kTotalCalls, static_cast<uint32_t>(v));
  }
  ExitInfoImage& last_caller(std::string_view v) { return str(exitinfo::kLastCaller, v); }
  ExitInfoImage& user_name(std::string_view v) { return str(exitinfo::kUserName, v); }
  ExitInfoImage& location(std::string_view v) { return str(exitinfo::kLocation, v); }
  ExitInfoImage& handle(std::string_view v) { return str(exitinfo::kHandle, v); }
  ExitInfoImage& comment(std::string_view v) { return str(exitinfo::kComment, v); }
  ExitInfoImage& data_phone(std::string_view v) { return str(exitinfo::kDataPhone, v); }
  ExitInfoImage& voice_phone(std::string_view v) { return str(exitinfo::kVoicePhone, v); }
  ExitInfoImage& attribute(uint8_t v) { return u8(exitinfo::kAttribute, v); }
  ExitInfoImage& attribute2(uint8_t v) { return u8(exitinfo::kAttribute2, v); }
  // Flag set 0-3 (A-D), bit 0 = flag 1.
  ExitInfoImage& flags(int set, uint8_t v) { return u8(exitinfo::kFlags + set, v); }
  ExitInfoImage& security(uint16_t v) { return u16(exitinfo::kSecurity, v); }
  ExitInfoImage& elapsed(int16_t v) { return u16(exitinfo::kElapsed, static_cast<uint16_t>(v)); }
  ExitInfoImage& screen_length(uint16_t v) { return u16(exitinfo::kScreenLength, v); }
  ExitInfoImage& language(uint8_t v) { return u8(exitinfo::kLanguage, v); }
  ExitInfoImage& date_format(uint8_t v) { return u8(exitinfo::kDateFormat, v); }
  ExitInfoImage& time_limit(uint16_t v) { return u16(exitinfo::kTimeLimit, v); }
  ExitInfoImage& download_limit(uint16_t v) { return u16(exitinfo::kDownloadLimit, v); }
  ExitInfoImage& wants_chat(bool v) { return u8(exitinfo::kWantsChat, v); }
  // Entry i (1-50) of RA's menu stack.
  ExitInfoImage& menu_stack(int i, std::string_view name) {
    return str(exitinfo::kMenuStack + 9 * i, name);
  }
  ExitInfoImage& menu_pointer(uint8_t v) { return u8(exitinfo::kMenuPointer, v); }
  ExitInfoImage& status_line(uint8_t v) { return u8(exitinfo::kStatusLine, v); }
  ExitInfoImage& rip_mode(bool v) { return u8(exitinfo::kRipMode, v); }
};

// One entry of an RA menu file (a 464-byte record).
struct MenuEntry {
  std::string hot_key{};
  uint8_t type = 0;
  std::string data{};
  std::string display{};
};

// One USERON.BBS record (214 bytes).
struct UseronEntry {
  std::string name{};
  uint8_t line = 0;
  std::string handle{};
  uint16_t baud = 0;
  std::string city{};
  uint8_t status = 0;
  uint8_t attribute = 0;
  std::string status_text{};
};
std::string useron_record_bytes(const UseronEntry& e);
std::string menu_record_bytes(const MenuEntry& e);

class RaTree {
 public:
  enum class Place { start, ra, none };

  // Presets: CONFIG.RA version 0x0200 with the system, menu and log paths of
  // this tree, multi-line; CONFIG.RA and MODEM.RA in RA's directory, the drop
  // files in the start directory; the RA variable names RA's directory.
  RaTree();
  ~RaTree();
  RaTree(const RaTree&) = delete;
  RaTree& operator=(const RaTree&) = delete;

  // Host directories, each with its trailing "/".
  std::string root() const;
  std::string start_dir() const;
  std::string ra_dir() const;
  std::string menu_dir() const;
  // RA's directories as DOS paths on drive C:.
  static std::string dos_ra_dir() { return "C:\\RA\\"; }
  static std::string dos_menu_dir() { return "C:\\RA\\MENUS\\"; }

  ConfigImage& config() { return config_; }
  ModemImage& modem() { return modem_; }
  ExitInfoImage& exitinfo() { return exitinfo_; }

  // Where each file is written; none leaves it out.
  RaTree& config_at(Place p);
  RaTree& modem_at(Place p);
  RaTree& exitinfo_at(Place p);
  RaTree& dorinfo_at(Place p);
  RaTree& useron_at(Place p);
  // The RA variable; nullopt: unset.
  RaTree& ra_env(std::optional<std::string> value);

  // DORINFO1.DEF's lines; the fourth is "COM" + port.
  RaTree& dorinfo(std::vector<std::string> lines);
  RaTree& dorinfo_port(int port);
  RaTree& useron(std::vector<UseronEntry> entries);
  // <name>.MNU in the menu directory: a header record, then the entries.
  RaTree& menu(const std::string& name, const std::vector<MenuEntry>& entries,
               const RawImage& header = RawImage(464));
  // Any other file, by its path below the root ("RA/LIMITS.RA").
  RaTree& file(const std::string& relative_path, std::string bytes);

  // Writes every file; the files written earlier are replaced.
  void write();
  // Points the door at this tree: start and home directory, RA variable,
  // drive C:.
  void attach(Door& door) const;

  // Host path of a file as placed.
  std::string path_of(Place p, const std::string& name) const;
  std::string exitinfo_path() const;

  // Readers of a written file.
  static std::string read(const std::string& path);
  static uint8_t read_u8(const std::string& path, size_t off);
  static uint16_t read_u16(const std::string& path, size_t off);
  static std::string read_str(const std::string& path, size_t off);

 private:
  std::filesystem::path root_;
  ConfigImage config_;
  ModemImage modem_;
  ExitInfoImage exitinfo_;
  Place config_place_ = Place::ra, modem_place_ = Place::ra, exitinfo_place_ = Place::start,
        dorinfo_place_ = Place::start, useron_place_ = Place::ra;
  std::optional<std::string> ra_env_;
  std::optional<std::vector<std::string>> dorinfo_;
  std::optional<std::vector<UseronEntry>> useron_;
  std::map<std::string, std::string> menus_, files_;
};

}  // namespace support

#pragma once
// CONFIG.RA and MODEM.RA, read whole at start-up.
#include <array>
#include <cstdint>
#include <string>

#include "records/bytes.h"

struct RaConfig {
  static constexpr size_t kSize = 6331;
  static constexpr size_t kPathMax = 60;
  std::array<uint8_t, kSize> bytes{};

  uint16_t version() const { return rec::u16(bytes, 0); }
  // Weekday 0 = Sunday.
  std::string paging_start(int weekday) const { return rec::str(bytes, 595 + 6 * weekday, 5); }
  std::string paging_end(int weekday) const { return rec::str(bytes, 637 + 6 * weekday, 5); }
  std::string menu_path() const { return rec::str(bytes, 751, kPathMax); }
  std::string text_path() const { return rec::str(bytes, 812, kPathMax); }
  std::string msg_base_path() const { return rec::str(bytes, 995, kPathMax); }
  std::string sys_path() const { return rec::str(bytes, 1056, kPathMax); }
  std::string system_name() const { return rec::str(bytes, 1258, 30); }
  std::string sysop_name() const { return rec::str(bytes, 1374, 35); }
  std::string log_file() const { return rec::str(bytes, 1410, kPathMax); }
  void set_log_file(std::string_view v) { rec::put_str(bytes, 1410, kPathMax, v); }
  bool direct_video() const { return rec::flag(bytes, 1475); }
  bool snow_check() const { return rec::flag(bytes, 1476); }
  bool exclude_sysop_from_list() const { return rec::flag(bytes, 1490); }
  bool option_1496() const { return rec::flag(bytes, 1496); }
  uint8_t status_fg() const { return bytes[1524]; }
  uint8_t status_bg() const { return bytes[1525]; }
  uint8_t status_hi_fg() const { return bytes[1528]; }
  uint8_t status_hi_bg() const { return bytes[1529]; }
  void set_status_bg(uint8_t v) { bytes[1525] = v; }
  void set_status_hi_fg(uint8_t v) { bytes[1528] = v; }
  bool multi_line() const { return rec::flag(bytes, 1538); }
  bool short_log_lines() const { return rec::flag(bytes, 1547); }
  // Command of the sysop key Alt-Fn, n = 1-10.
  std::string alt_f_command(int n) const { return rec::str(bytes, 1552 + 61 * (n - 1), kPathMax); }
  std::string external_chat() const { return rec::str(bytes, 2822, kPathMax); }
  bool shell_swap() const { return rec::flag(bytes, 3026); }
  std::string semaphore_path() const { return rec::str(bytes, 3027, kPathMax); }
};

struct RaModemConfig {
  static constexpr size_t kSize = 1159;
  std::array<uint8_t, kSize> bytes{};

  bool break_after_purge() const { return rec::flag(bytes, 10); }
  std::string error_free_text() const { return rec::str(bytes, 843, 15); }
};

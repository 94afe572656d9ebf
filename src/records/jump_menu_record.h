#pragma once
// One 82-byte record of menus.dat: an RA menu the jump menu offers, and who
// may go there.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/bytes.h"

struct JumpMenuRecord {
  static constexpr size_t kSize = 82;
  static constexpr size_t kDescriptionMax = 20, kSecurityMax = 5, kFlagsMax = 8;

  std::array<uint8_t, kSize> bytes{};

  std::string menu_name() const { return rec::str(bytes, 0, 8); }
  void set_menu_name(std::string_view v) { rec::put_str(bytes, 0, 8, v); }
  std::string description() const { return rec::str(bytes, 9, kDescriptionMax); }
  void set_description(std::string_view v) { rec::put_str(bytes, 9, kDescriptionMax, v); }
  // Lowest security level, as decimal text; a text that is no number counts as 0.
  std::string security() const { return rec::str(bytes, 40, kSecurityMax); }
  void set_security(std::string_view v) { rec::put_str(bytes, 40, kSecurityMax, v); }
  // Flags the caller needs, sets A-D as 0-3: an "X" at position j asks for flag j.
  std::string flags(int set) const { return rec::str(bytes, flags_offset(set), kFlagsMax); }
  void set_flags(int set, std::string_view v) {
    rec::put_str(bytes, flags_offset(set), kFlagsMax, v);
  }

  static size_t flags_offset(int set) { return 46 + 9 * static_cast<size_t>(set); }
};

#pragma once
// One 80-byte record of RA's LIMITS.RA: the time and download limits of one
// security level.
#include <array>
#include <cstdint>

#include "records/bytes.h"

struct LimitsRecord {
  static constexpr size_t kSize = 80;
  std::array<uint8_t, kSize> bytes{};

  uint16_t security() const { return rec::u16(bytes, 0); }
  void set_security(uint16_t v) { rec::put_u16(bytes, 0, v); }
  uint16_t minutes_per_day() const { return rec::u16(bytes, 2); }
  void set_minutes_per_day(uint16_t v) { rec::put_u16(bytes, 2, v); }

  // Download limit in kilobytes for a call at baud: a listed speed has its
  // own field, 0 (local) the last one, every other speed the one before it.
  uint16_t download_limit(uint16_t baud) const { return rec::u16(bytes, download_offset(baud)); }
  void set_download_limit(uint16_t baud, uint16_t v) {
    rec::put_u16(bytes, download_offset(baud), v);
  }

  static size_t download_offset(uint16_t baud) {
    switch (baud) {
      case 300:
        return 4;
      case 1200:
        return 6;
      case 2400:
        return 8;
      case 4800:
        return 10;
      case 7200:
        return 12;
      case 9600:
        return 14;
      case 12000:
        return 16;
      case 14400:
        return 18;
      case 16800:
        return 20;
      case 19200:
        return 22;
      case 0:
        return 26;
      default:
        return 24;
    }
  }
};

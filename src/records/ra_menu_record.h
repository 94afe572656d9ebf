#pragma once
// One 464-byte record of an RA menu file (*.MNU): the first record is the
// menu's header, each further one an entry.
#include <array>
#include <cstdint>
#include <string>

#include "records/bytes.h"

struct RaMenuRecord {
  static constexpr size_t kSize = 464;
  std::array<uint8_t, kSize> bytes{};

  uint8_t type() const { return bytes[0]; }
  void set_type(uint8_t v) { bytes[0] = v; }
  std::string display() const { return rec::str(bytes, 131, 135); }
  void set_display(std::string_view v) { rec::put_str(bytes, 131, 135, v); }
  std::string hot_key() const { return rec::str(bytes, 267, 8); }
  void set_hot_key(std::string_view v) { rec::put_str(bytes, 267, 8, v); }
  std::string data() const { return rec::str(bytes, 276, 135); }
  void set_data(std::string_view v) { rec::put_str(bytes, 276, 135, v); }
  uint16_t start_time(int day) const { return rec::u16(bytes, 103 + 2 * day); }
  uint16_t stop_time(int day) const { return rec::u16(bytes, 117 + 2 * day); }

  // What every entry the door writes carries: runs at once, for everybody,
  // at any time on any node.
  void make_automatic(uint8_t type, std::string_view data) {
    set_type(type);
    rec::put_u16(bytes, 1, 0);
    rec::put_u16(bytes, 3, 0);
    for (int i = 0; i < 4; ++i) bytes[9 + i] = 0;
    for (int i = 0; i < 20; ++i) bytes[19 + i] = 0;
    for (int i = 0; i < 32; ++i) bytes[39 + i] = 255;
    for (int i = 0; i < 32; ++i) bytes[71 + i] = 255;
    for (int d = 0; d < 7; ++d) {
      rec::put_u16(bytes, 103 + 2 * d, 0);
      rec::put_u16(bytes, 117 + 2 * d, 1439);
    }
    set_display(";");
    set_hot_key("\x01");
    set_data(data);
  }
};

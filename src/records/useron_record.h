#pragma once
// One 214-byte record of USERON.BBS: who is on which line. Record k (from 1)
// belongs to line k.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/bytes.h"

struct UseronRecord {
  static constexpr size_t kSize = 214;
  std::array<uint8_t, kSize> bytes{};

  // Empty: the line is free.
  std::string name() const { return rec::str(bytes, 0, 35); }
  // The name of a record image not copied into a record (kSize bytes).
  static std::string_view name_of(const uint8_t* image) { return rec::str_at(image, 0, 35); }
  void set_name(std::string_view v) { rec::put_str(bytes, 0, 35, v); }
  std::string handle() const { return rec::str(bytes, 36, 35); }
  void set_handle(std::string_view v) { rec::put_str(bytes, 36, 35, v); }
  uint8_t line() const { return rec::u8(bytes, 72); }
  void set_line(uint8_t v) { rec::put_u8(bytes, 72, v); }
  uint16_t baud() const { return rec::u16(bytes, 73); }
  void set_baud(uint16_t v) { rec::put_u16(bytes, 73, v); }
  std::string city() const { return rec::str(bytes, 75, 25); }
  void set_city(std::string_view v) { rec::put_str(bytes, 75, 25, v); }
  // 0 browsing, 1 file transfer, 2 messages, 3 door, 4 sysop chat,
  // 5 questionnaire, 255: status_text says.
  uint8_t status() const { return rec::u8(bytes, 101); }
  void set_status(uint8_t v) { rec::put_u8(bytes, 101, v); }
  static constexpr uint8_t kDoNotDisturbBit = 0x08;
  uint8_t attribute() const { return rec::u8(bytes, 102); }
  void set_attribute(uint8_t v) { rec::put_u8(bytes, 102, v); }
  bool do_not_disturb() const { return (attribute() & kDoNotDisturbBit) != 0; }
  std::string status_text() const { return rec::str(bytes, 103, 10); }
  void set_status_text(std::string_view v) { rec::put_str(bytes, 103, 10, v); }
};

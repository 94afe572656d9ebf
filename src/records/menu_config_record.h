#pragma once
// One 2851-byte record of TAVISEL.DAT: how the door draws one RA menu.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/bytes.h"

struct MenuConfigRecord {
  static constexpr size_t kSize = 2851;
  static constexpr int kSlots = 30;
  static constexpr size_t kSlotBase = 270, kSlotSize = 86;
  static constexpr size_t kLabelMax = 80;

  std::array<uint8_t, kSize> bytes{};

  std::string menu_name() const { return rec::str(bytes, 0, 8); }
  // The menu name of a record image not copied into a record (kSize bytes).
  static std::string_view menu_name_of(const uint8_t* image) { return rec::str_at(image, 0, 8); }
  void set_menu_name(std::string_view v) { rec::put_str(bytes, 0, 8, v); }
  std::string screen_file() const { return rec::str(bytes, 9, 255); }
  void set_screen_file(std::string_view v) { rec::put_str(bytes, 9, 255, v); }
  char escape_key() const { return static_cast<char>(bytes[265]); }
  void set_escape_key(char v) { bytes[265] = static_cast<uint8_t>(v); }
  uint8_t bar_foreground() const { return bytes[266]; }
  void set_bar_foreground(uint8_t v) { bytes[266] = v; }
  uint8_t bar_background() const { return bytes[267]; }
  void set_bar_background(uint8_t v) { bytes[267] = v; }
  uint8_t entry_foreground() const { return bytes[268]; }
  void set_entry_foreground(uint8_t v) { bytes[268] = v; }
  uint8_t entry_background() const { return bytes[269]; }
  void set_entry_background(uint8_t v) { bytes[269] = v; }
  // 1: the bar is animated; 0: a plain bar.
  uint8_t animated() const { return bytes[2850]; }
  void set_animated(uint8_t v) { bytes[2850] = v; }

  // Entry slots, i = 1-30. A slot whose key is 0 ends the list.
  char slot_key(int i) const { return static_cast<char>(bytes[slot(i)]); }
  void set_slot_key(int i, char v) { bytes[slot(i)] = static_cast<uint8_t>(v); }
  int16_t slot_column(int i) const { return rec::s16(bytes, slot(i) + 1); }
  void set_slot_column(int i, int16_t v) { rec::put_s16(bytes, slot(i) + 1, v); }
  int16_t slot_row(int i) const { return rec::s16(bytes, slot(i) + 3); }
  void set_slot_row(int i, int16_t v) { rec::put_s16(bytes, slot(i) + 3, v); }
  std::string slot_label(int i) const { return rec::str(bytes, slot(i) + 5, kLabelMax); }
  void set_slot_label(int i, std::string_view v) { rec::put_str(bytes, slot(i) + 5, kLabelMax, v); }

 private:
  static size_t slot(int i) { return kSlotBase + kSlotSize * static_cast<size_t>(i - 1); }
};

#pragma once
// Fixture files of the menu door and of RA's limits, built byte by byte from
// field values at the formats' offsets (independently of the record classes).
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace support::door_files {

struct SlotFields {
  char key = 0;
  int16_t column = 0;
  int16_t row = 0;
  std::string label;
};

// One TAVISEL.DAT record.
struct MenuFields {
  std::string menu_name;
  std::string screen_file;
  char escape_key = 0;
  uint8_t bar_foreground = 0, bar_background = 0, entry_foreground = 0, entry_background = 0;
  uint8_t animated = 0;
  std::vector<SlotFields> slots;  // at most 30; the rest stay zero
};
std::string menu_record_bytes(const MenuFields& m);

// One LIMITS.RA record. Download limits in file order: 300, 1200, 2400, 4800,
// 7200, 9600, 12000, 14400, 16800, 19200, any other speed, local.
struct LimitsFields {
  uint16_t security = 0;
  uint16_t minutes = 0;
  std::array<uint16_t, 12> download{};
};
std::string limits_record_bytes(const LimitsFields& l);

// A fresh directory, removed with everything in it at the end of the test.
class Dir {
 public:
  Dir();
  ~Dir();
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;
  // The directory with its trailing "/", ready for plain concatenation.
  std::string path() const { return path_.string() + "/"; }
  void write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace support::door_files

#include "support/door_files.h"

#include <fstream>
#include <random>
#include <stdexcept>

#include "support/raw_bytes.h"

namespace support::door_files {

std::string menu_record_bytes(const MenuFields& m) {
  std::string b(2851, '\0');
  put_string(b, 0, 8, m.menu_name);
  put_string(b, 9, 255, m.screen_file);
  b[265] = m.escape_key;
  b[266] = static_cast<char>(m.bar_foreground);
  b[267] = static_cast<char>(m.bar_background);
  b[268] = static_cast<char>(m.entry_foreground);
  b[269] = static_cast<char>(m.entry_background);
  for (size_t i = 0; i < m.slots.size() && i < 30; ++i) {
    size_t at = 270 + 86 * i;
    const SlotFields& s = m.slots[i];
    b[at] = s.key;
    put_u16(b, at + 1, static_cast<uint16_t>(s.column));
    put_u16(b, at + 3, static_cast<uint16_t>(s.row));
    put_string(b, at + 5, 80, s.label);
  }
  b[2850] = static_cast<char>(m.animated);
  return b;
}

std::string limits_record_bytes(const LimitsFields& l) {
  std::string b(80, '\0');
  put_u16(b, 0, l.security);
  put_u16(b, 2, l.minutes);
  for (size_t i = 0; i < l.download.size(); ++i) put_u16(b, 4 + 2 * i, l.download[i]);
  return b;
}

Dir::Dir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("tavisel-door-files-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no scratch directory");
}

Dir::~Dir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void Dir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

}  // namespace support::door_files

#include "support/screen_dirs.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "bbs/language_state.h"
#include "door.h"
#include "support/exitinfo_offsets.h"

namespace support {
namespace {
namespace FILE_LOCAL {

template <size_t N>
void put_string(std::array<uint8_t, N>& bytes, size_t offset, size_t max, std::string_view text) {
  size_t n = std::min(text.size(), max);
  bytes[offset] = static_cast<uint8_t>(n);
  for (size_t i = 0; i < max; ++i)
    bytes[offset + 1 + i] = i < n ? static_cast<uint8_t>(text[i]) : 0;
}

}  // namespace FILE_LOCAL
}  // namespace

void set_language_text_path(Door& door, std::string_view path) {
  FILE_LOCAL::put_string(door.lang->record.bytes, 144, 60, path);
}

void set_ra_text_path(Door& door, std::string_view path) {
  FILE_LOCAL::put_string(door.config.bytes, 812, 60, path);
}

void set_screen_length(Door& door, uint16_t lines) {
  door.record.bytes[723] = static_cast<uint8_t>(lines & 0xFF);
  door.record.bytes[724] = static_cast<uint8_t>(lines >> 8);
}

void set_rip_mode(Door& door, bool on) { door.record.bytes[exitinfo::kRipMode] = on ? 1 : 0; }

ScreenDirs::ScreenDirs(Door& door) : previous_(std::filesystem::current_path()) {
  set_language_text_path(door, path(language).string());
  door.layer.home_dir = path(home).string() + "/";
  std::filesystem::current_path(path(current));
  set_ra_text_path(door, path(ra_text).string());
}

ScreenDirs::~ScreenDirs() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}

void ScreenDirs::write(Dir dir, const std::string& name, std::string_view bytes) const {
  std::ofstream out(path(dir) / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace support

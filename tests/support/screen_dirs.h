#pragma once
// The four directories screen files are looked for in, and the record fields
// a display reads, set byte by byte at the formats' offsets.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

struct Door;

namespace support {

// The caller's language text directory (LANGUAGE.RA record, offset 144).
void set_language_text_path(Door& door, std::string_view path);
// RA's text directory (CONFIG.RA, offset 812).
void set_ra_text_path(Door& door, std::string_view path);
// EXITINFO.BBS fields: screen length (offset 723), RIP graphics (offset 2276).
void set_screen_length(Door& door, uint16_t lines);
void set_rip_mode(Door& door, bool on);

// Four fresh directories wired into the door: the language text directory and
// RA's text directory without a trailing separator (the door adds one),
// home_dir with one, and the current directory while this lives.
class ScreenDirs {
 public:
  enum Dir { language, home, current, ra_text };

  explicit ScreenDirs(Door& door);
  ~ScreenDirs();
  ScreenDirs(const ScreenDirs&) = delete;
  ScreenDirs& operator=(const ScreenDirs&) = delete;

  const std::filesystem::path& path(Dir dir) const { return dirs_[dir].path(); }
  void write(Dir dir, const std::string& name, std::string_view bytes) const;

 private:
  TempDir dirs_[4];
  std::filesystem::path previous_;
};

}  // namespace support

#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos_fs.h"
#include "records/language_record.h"

// The language in use and its open .RAL file.
struct LanguageState {
  // All of a .RAL file that its index can reach: the index of 16-bit
  // positions, and the longest text at the last position.
  static constexpr uint64_t kRalReach = 2 * 65536 + 2;

  LanguageRecord record;       // LANGUAGE.RA record last read
  std::string language_name;   // String[20]
  std::string ral_path;        // String[60]
  platform::DosFile ral_file;  // open (and locked) for the whole run while prompt_count > 0
  std::string ral_bytes;       // its bytes up to kRalReach, read once
  uint64_t ral_size = 0;       // its whole size
  uint16_t prompt_count = 0;   // prompts in ral_file; 0: built-in texts only

  // Keeps the open file and reads what its prompts can reach; a file that
  // cannot be read, or has no prompts, is closed again. size: as the open
  // saw it, when known.
  void hold_ral(platform::DosFile file, std::optional<uint64_t> size = std::nullopt) {
    ral_file = std::move(file);
    ral_bytes.clear();
    prompt_count = 0;
    if (!size) size = ral_file.size();
    if (size) {
      ral_size = *size;
      ral_bytes.resize(static_cast<size_t>(std::min(*size, kRalReach)));
      const long n = ral_file.read_at(0, ral_bytes.data(), ral_bytes.size());
      ral_bytes.resize(n < 0 ? 0 : static_cast<size_t>(n));
    }
    if (ral_bytes.size() >= 2)
      prompt_count = static_cast<uint16_t>(static_cast<uint8_t>(ral_bytes[0]) |
                                           (static_cast<uint8_t>(ral_bytes[1]) << 8));
    // A file without prompts is not kept open: the built-in texts serve.
    if (prompt_count == 0) release_ral();
  }

  void release_ral() {
    ral_file.close();
    ral_bytes.clear();
    ral_bytes.shrink_to_fit();
    ral_size = 0;
    prompt_count = 0;
  }
};

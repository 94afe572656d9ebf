#pragma once
// LANGUAGE.RA records and .RAL files for tests, built from field values at
// the formats' offsets.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/raw_bytes.h"

namespace support {

struct LanguageEntry {
  std::string name;       // offset 0, String[20]
  std::string ral_path;   // offset 22, String[60]
  std::string text_path;  // offset 144, String[60]
};

// The bytes of a LANGUAGE.RA holding these records, 466 bytes each.
std::string language_ra_bytes(const std::vector<LanguageEntry>& entries);

struct RalPrompt {
  uint8_t colour = 0;
  std::string text;  // stored as is, fill bytes included
};

// The bytes of a .RAL file: the prompt count, one index entry per prompt, and
// the prompts one after the other, each its colour byte and its text.
std::string ral_bytes(const std::vector<RalPrompt>& prompts);

// The index entry that addresses file position p (v - v / 256 = p).
uint16_t ral_index_entry(uint16_t position);

// Raw images: text written at an offset (the image grows with zeros), a
// little-endian u16 at an offset.

void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);

}  // namespace support

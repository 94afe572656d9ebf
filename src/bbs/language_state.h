#pragma once
#include <cstdint>
#include <string>

#include "platform/dos_fs.h"
#include "records/language_record.h"

// The language in use and its open .RAL file.
struct LanguageState {
  LanguageRecord record;       // LANGUAGE.RA record last read
  std::string language_name;   // String[20]
  std::string ral_path;        // String[60]
  platform::DosFile ral_file;  // open for the whole run while prompt_count > 0
  uint16_t prompt_count = 0;   // prompts in ral_file; 0: built-in texts only
};

#pragma once
// One record of LANGUAGE.RA: record k (from 1) describes language k.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/bytes.h"

struct LanguageRecord {
  static constexpr size_t kSize = 466;
  std::array<uint8_t, kSize> bytes{};

  std::string name() const { return rec::str(bytes, 0, 20); }
  void set_name(std::string_view v) { rec::put_str(bytes, 0, 20, v); }
  std::string ral_path() const { return rec::str(bytes, 22, 60); }
  void set_ral_path(std::string_view v) { rec::put_str(bytes, 22, 60, v); }
  // Searched first for screen files.
  std::string text_path() const { return rec::str(bytes, 144, 60); }
  void set_text_path(std::string_view v) { rec::put_str(bytes, 144, 60, v); }
};

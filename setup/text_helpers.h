#pragma once
// Small text helpers the setup tool's commands share.
#include <algorithm>
#include <string>
#include <string_view>

#include "cp437_text.h"

namespace setup {

// A host directory with one trailing slash; empty means the current one.
inline std::string with_slash(std::string dir) {
  if (dir.empty()) dir = ".";
  if (dir.back() != '/') dir += '/';
  return dir;
}

inline bool has_lower_case(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

inline bool has_control_char(std::string_view s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
}

// CP437 text in double quotes, as a message shows it.
inline std::string quoted_display(std::string_view cp437) {
  return "\"" + cp437_to_display(cp437) + "\"";
}

}  // namespace setup

/*
 * Turns colour and bar style numbers into names and back. A name's position in its table is its
 * number, so the order of the tables must not change. Lookups compare names after fold(), and what
 * is unknown gives an empty string or nullopt.
 */
#include "colours.h"

#include <array>

namespace setup {

namespace {

constexpr std::array<const char*, 16> kColours = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white",
};

constexpr std::array<const char*, 4> kStyles = {"scrolling text", "wave", "pulse", "ansi file"};

// Lower case without blanks, "gray" read as "grey".
std::string fold(std::string_view name) {
  std::string out;
  for (char c : name) {
    // Hyphens and underscores go as well, so "Light_Red" and "light red" both become "lightred".
    if (c == ' ' || c == '\t' || c == '-' || c == '_') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (size_t at = out.find("gray"); at != std::string::npos) out.replace(at, 4, "grey");
  return out;
}

}  // namespace

std::string colour_name(int colour) { return colour >= 0 && colour < 16 ? kColours[colour] : ""; }

std::optional<int> colour_by_name(std::string_view name) {
  std::string folded = fold(name);
  // The table's names are folded too, since "light grey" holds a blank that the folded input has
  // lost.
  for (size_t i = 0; i < kColours.size(); ++i)
    if (fold(kColours[i]) == folded) return static_cast<int>(i);
  return std::nullopt;
}

std::string bar_style_name(int style) { return style >= 0 && style < 4 ? kStyles[style] : ""; }

std::optional<int> bar_style_by_name(std::string_view name) {
  std::string folded = fold(name);
  for (size_t i = 0; i < kStyles.size(); ++i)
    if (fold(kStyles[i]) == folded) return static_cast<int>(i);
  return std::nullopt;
}

}  // namespace setup

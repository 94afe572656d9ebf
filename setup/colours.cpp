/*
 * Turns colour numbers 0-15 and bar styles 0-3 into names and back. A number is the index into its
 * table, so reordering a table would change what the numbers mean. To look up a name, both it and
 * each table entry are folded to one spelling and compared: "Light Red" becomes "lightred" and
 * gives 12.
 */
#include "colours.h"

#include <array>

namespace setup {

namespace {
namespace FILE_LOCAL {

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
    if (c == ' ' || c == '\t' || c == '-' || c == '_') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  // Comes after the separators are dropped and the case lowered, so "Dark-Gray" is "darkgray" by
  // now and is found too.
  if (size_t at = out.find("gray"); at != std::string::npos) out.replace(at, 4, "grey");
  return out;
}

}  // namespace FILE_LOCAL
}  // namespace

std::string colour_name(int colour) {
  return colour >= 0 && colour < 16 ? FILE_LOCAL::kColours[colour] : "";
}

std::optional<int> colour_by_name(std::string_view name) {
  std::string folded = FILE_LOCAL::fold(name);
  for (size_t i = 0; i < FILE_LOCAL::kColours.size(); ++i)
    if (FILE_LOCAL::fold(FILE_LOCAL::kColours[i]) == folded) return static_cast<int>(i);
  return std::nullopt;
}

std::string bar_style_name(int style) {
  return style >= 0 && style < 4 ? FILE_LOCAL::kStyles[style] : "";
}

std::optional<int> bar_style_by_name(std::string_view name) {
  std::string folded = FILE_LOCAL::fold(name);
  for (size_t i = 0; i < FILE_LOCAL::kStyles.size(); ++i)
    if (FILE_LOCAL::fold(FILE_LOCAL::kStyles[i]) == folded) return static_cast<int>(i);
  return std::nullopt;
}

}  // namespace setup

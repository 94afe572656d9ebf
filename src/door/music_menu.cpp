#include "door/music_menu.h"

#include <algorithm>

#include "door.h"
#include "door/jump_menu.h"
#include "term/show_file.h"
#include "term/terminal.h"
#include "term/utils.h"

namespace door {
namespace {
namespace FILE_LOCAL {

constexpr size_t kNameMax = 8;

// 213, nine 205, "Music", 205, "Menu", ten 205, 184.
const std::string kMusicTitle =
    "\xD5" + std::string(9, '\xCD') + "Music\xCDMenu" + std::string(10, '\xCD') + "\xB8";

// Four characters cut from the first ".", as the name was always shortened.
std::string without_extension(std::string name) {
  if (size_t dot = name.find('.'); dot != std::string::npos) name.erase(dot, 4);
  return name.substr(0, kNameMax);
}

}  // namespace FILE_LOCAL
}  // namespace

std::vector<std::string> music_list(Door& door, const std::string& directory) {
  std::vector<std::string> names;
  for (const std::string& file : door.fs.find(directory + "*.MUS")) {
    if (names.size() >= kListMax) break;
    std::string name = FILE_LOCAL::without_extension(file);
    // A long host name would be listed as a name that plays nothing.
    if (term::upcase_ascii(name + ".MUS") != term::upcase_ascii(file)) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<uint8_t>(x) < static_cast<uint8_t>(y);
    });
  });
  return names;
}

void open_music_menu(Door& door, const std::string& directory) {
  std::vector<std::string> names = music_list(door, directory);
  draw_list_box(door, FILE_LOCAL::kMusicTitle);
  int chosen = choose_from_list(door, names);
  term::set_background(door, 0);
  if (chosen > 0) {
    term::goto_xy(door, 1, 1);
    term::show_file(door, directory + names[static_cast<size_t>(chosen - 1)] + ".MUS", "", false);
  }
}

}  // namespace door

#pragma once
// The animated menu the bar benchmarks run: two entries, each bar style with
// its colours and place, scrolling text and a one-line ANSI animation file.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "door.h"
#include "door/bar_styles.h"
#include "door/menu_door_state.h"

namespace bench {

constexpr const char* kBarStyleNames[] = {"scrolling text", "wave", "pulse", "ANSI animation file"};

// Writes the ANSI animation file into home (a directory path ending in "/")
// and gives the door a menu of two entries there.
inline void animated_menu(Door& door, const std::string& home) {
  {
    std::ofstream ani(home + "BENCH.ANI", std::ios::binary);
    const char* shades[] = {"0;34", "1;34", "1;36", "1;37", "1;36", "1;34"};
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) ani << "\x1b[" << shades[(i + j) % 6] << ";40m\xFE";
    ani << "\x1b[0;37;40m\r\n";
  }
  door.menu->home_directory = home;
  MenuModel& m = door.menu->model;
  m.menu_name = "MAIN";
  m.animated = 1;
  m.items = {{'A', 10, 5, " |14A|11  Read messages         ", false},
             {'B', 10, 6, " |14B|11  Write a message       ", false}};
  m.grid.lengths[0] = 2;
  m.grid.places[0][0] = 1;
  m.grid.places[0][1] = 2;
}

// The menu's bar moves in the given style from now on.
inline void set_bar_style(Door& door, uint8_t style) {
  AnimationRecord& r = door.menu->bars.settings;
  r = AnimationRecord{};
  r.set_menu_name("MAIN");
  r.set_bar_style(style);
  r.set_foreground(15);
  r.set_background(3);
  r.set_start_column(style == 0 ? 6 : 68);
  r.set_end_column(74);
  r.set_row(16);
  r.set_text_line(1, "New this week: the Linux port of the demo door.");
  r.set_text_line(2, "Two entries share the key L: RA runs both.");
  r.set_animation_file("BENCH.ANI");
  door::start_bar_style(door);
}

}  // namespace bench

#pragma once
// Split-screen chat for ANSI and AVATAR callers: the sysop writes in the
// upper window, the caller in the lower one, drawn through the door's output
// so that both screens show the same picture.
#include <array>
#include <cstdint>
#include <string>

#include "tools/chat.h"

struct Door;

namespace tools {

// One party's window. Screen row = top + line + 2, screen column = column + 1.
struct ChatWindow {
  static constexpr int kLines = 11;
  static constexpr int kWidth = 79;
  bool insert = false;
  int top = 0;
  int bottom = 0;  // the highest top + line before the window scrolls
  int column = 0;  // 0-78; typing into 78 wraps the line
  int line = 0;
  std::array<std::string, kLines> text;  // each kept kWidth long, padded with blanks
};

// The screen rows the layout uses: the caller's screen length, at most 23
// (rows 24 and 25 are the status line's) and at least 4 (a row per window and
// the two bars).
int split_rows(const Door& door);
// The two windows for that many rows: [0] the caller's, [1] the sysop's.
std::array<ChatWindow, 2> split_windows(int rows);

// ended or switch_mode.
ChatResult split_chat(Door& door);

}  // namespace tools

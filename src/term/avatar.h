#pragma once
// The AVATAR/0 command vocabulary: the bytes that open a command, the
// commands that follow 22, and how many bytes each command takes in all.
#include <cstdint>

namespace avatar {

constexpr uint8_t kClearScreen = 12;  // alone: clear the screen, colour 3
constexpr uint8_t kLead = 22;         // 22 and a command byte
constexpr uint8_t kRepeat = 25;       // 25, character, count

// The command byte after 22.
enum class Command : uint8_t {
  set_attribute = 1,   // 22 1 a
  blink_on = 2,        // 22 2
  cursor_up = 3,       // 22 3
  cursor_down = 4,     // 22 4
  cursor_left = 5,     // 22 5
  cursor_right = 6,    // 22 6
  clear_to_eol = 7,    // 22 7
  goto_xy = 8,         // 22 8 row column
  insert_mode = 9,     // 22 9
  scroll_up = 10,      // 22 10 n top left bottom right
  scroll_down = 11,    // 22 11 n top left bottom right
  clear_area = 12,     // 22 12 a rows columns
  fill_area = 13,      // 22 13 a c rows columns
  delete_char = 14,    // 22 14
  repeat_pattern = 25  // 22 25 n pattern... count
};

// The whole length of a 22 command from its command byte; 0 for a byte that
// is no command, and for the repeat pattern, whose length its next byte gives.
constexpr int command_length(uint8_t command) {
  switch (static_cast<Command>(command)) {
    case Command::blink_on:
    case Command::cursor_up:
    case Command::cursor_down:
    case Command::cursor_left:
    case Command::cursor_right:
    case Command::clear_to_eol:
    case Command::insert_mode:
    case Command::delete_char:
      return 2;
    case Command::set_attribute:
      return 3;
    case Command::goto_xy:
      return 4;
    case Command::clear_area:
      return 5;
    case Command::fill_area:
      return 6;
    case Command::scroll_up:
    case Command::scroll_down:
      return 7;
    case Command::repeat_pattern:
      return 0;
  }
  return 0;
}

// The repeat pattern's whole length: 22, 25, n, the n pattern bytes, the count.
constexpr int repeat_pattern_length(uint8_t pattern_length) { return pattern_length + 4; }

}  // namespace avatar

#pragma once
// The door text device: once installed, standard output runs every byte
// through the output pipeline to the caller and the local screen. Beside it:
// abortable output, the centring code and saving the local screen.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_screen.h"

struct Door;

namespace term {

// Writes are handed to the pipeline in pieces of at most this many bytes.
constexpr size_t kHandOverSize = 128;
// A line read from standard input keeps at most this many characters.
constexpr size_t kLineLimit = 126;

// A rectangle of the local screen with the state to bring it back.
struct ScreenSave {
  uint8_t left = 1, top = 1;
  uint8_t cursor_column = 1, cursor_row = 1;  // absolute
  uint8_t width = 0, height = 0;
  uint8_t attribute = 7;  // sent_attribute when saved
  uint8_t status_page = 0;
  std::vector<platform::Cell> cells;  // row after row
};

// Makes standard output and input the door text device.
void install_door_device(Door& door);
// Gives standard output and input back to the console (the exit sequence).
void remove_door_device(Door& door);
// Standard output once the device is installed: the whole pipeline.
void door_write(Door& door, std::string_view text);
// Standard input: a line typed by either side, without its line end.
std::string read_line(Door& door);

// Starts a display that the caller may cut short with one of keys.
void start_abortable(Door& door, std::string_view keys);
bool abort_requested(Door& door);
// Waits for the abort key, throws the rest of the output away, returns the key.
uint8_t wait_abort_key(Door& door);

ScreenSave save_screen(Door& door, uint8_t left, uint8_t top, uint8_t width, uint8_t height);
void restore_screen(Door& door, const ScreenSave& save);

}  // namespace term

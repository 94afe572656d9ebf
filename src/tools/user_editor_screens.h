#pragma once
// The user editor's four screen images, in the crunched form: the main form
// and its flags, password and save boxes.
#include <cstdint>
#include <string>

#include "platform/text_screen.h"

namespace tools {

constexpr uint8_t kFormColour = 0x07;     // light grey on black
constexpr uint8_t kEditColour = 0x1E;     // yellow on blue
constexpr uint8_t kSaveBoxColour = 0x70;  // black on light grey

struct ScreenImage {
  std::string bytes;  // crunched
  int column, row;    // top-left cell
  int width, height;
};

const ScreenImage& main_form_image();
const ScreenImage& flags_box_image();
const ScreenImage& password_box_image();
const ScreenImage& save_box_image();

// Places of the boxes' answer cells and texts.
constexpr uint8_t kPasswordRow = 5, kPasswordTextColumn = 13, kPasswordAnswerColumn = 39;
constexpr uint8_t kSaveRow = 11, kSaveAnswerColumn = 50;

void draw_image(platform::TextScreen& screen, const ScreenImage& image);

}  // namespace tools

#pragma once
// Crunched screen images: a compact byte form of a rectangle of screen cells
// (colour changes, runs and row steps), drawn straight into the local screen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_screen.h"

namespace tools {

// The bytes of the format.
namespace crunch {
constexpr uint8_t kLastForeground = 15;   // 0-15: foreground
constexpr uint8_t kFirstBackground = 16;  // 16-23: background (value - 16)
constexpr uint8_t kLastBackground = 23;
constexpr uint8_t kNextRow = 24;         // to the start of the next row
constexpr uint8_t kSpaces = 25;          // 25, n: n + 1 spaces
constexpr uint8_t kRun = 26;             // 26, n, c: n + 1 copies of c
constexpr uint8_t kBlink = 27;           // toggles the blink bit
constexpr uint8_t kFirstCharacter = 32;  // 28-31 mean nothing
}  // namespace crunch

// Decodes a crunched image into the screen's cells, one byte at a time; it may
// be fed in pieces split anywhere. Cells past the screen's last are dropped,
// as nothing lies beyond the video memory here.
class CrunchedDecoder {
 public:
  // first_cell: the cell of the image's top-left corner, 0 for column 1 of
  // row 1, counting along the rows (80 a row).
  CrunchedDecoder(platform::TextScreen& screen, size_t first_cell);

  void feed(uint8_t byte);
  void feed(std::string_view bytes);

  uint8_t attribute() const { return attribute_; }
  size_t cell() const { return cell_; }

 private:
  enum class State { ground, space_count, run_count, run_character };

  State ground(uint8_t b);
  State space_count(uint8_t b);
  State run_count(uint8_t b);
  State run_character(uint8_t b);
  void put(uint8_t ch, int count);

  platform::TextScreen& screen_;
  size_t cell_, row_start_;
  uint8_t attribute_ = 0;
  uint8_t count_ = 0;
  State state_ = State::ground;
};

// Draws the first length bytes of image with its top-left cell at column and
// row (1-based); a length of 0 draws nothing.
void draw_crunched(platform::TextScreen& screen, std::string_view image, size_t length, int column,
                   int row);
inline void draw_crunched(platform::TextScreen& screen, std::string_view image, int column,
                          int row) {
  draw_crunched(screen, image, image.size(), column, row);
}

// The crunched form of a rectangle of cells, width cells a row, row after row:
// what the decoder turns back into exactly these cells.
std::string crunch_cells(const std::vector<platform::Cell>& cells, int width);

}  // namespace tools

#pragma once
// A PNG picture read back for tests: its size and the colour of a pixel.
// Only what the tools write: palette pictures of 1-8 bits, 8-bit RGB(A), not
// interlaced.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace support {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct PngImage {
  int width = 0, height = 0;
  Rgb at(int x, int y) const;

  int colour_type = 0;  // 2 RGB, 3 palette, 6 RGBA
  int depth = 0;        // bits per sample
  std::vector<Rgb> palette;
  std::vector<std::vector<uint8_t>> rows;  // unfiltered scanlines
};

// nullopt when the bytes are not a PNG of that kind.
std::optional<PngImage> read_png(const std::string& bytes);

}  // namespace support

#include "support/png_image.h"

#include <zlib.h>

#include <cstdlib>

namespace support {

namespace {
namespace FILE_LOCAL {

uint32_t be32(const std::string& b, size_t at) {
  return (uint32_t{static_cast<uint8_t>(b[at])} << 24) |
         (uint32_t{static_cast<uint8_t>(b[at + 1])} << 16) |
         (uint32_t{static_cast<uint8_t>(b[at + 2])} << 8) |
         uint32_t{static_cast<uint8_t>(b[at + 3])};
}

uint8_t paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

}  // namespace FILE_LOCAL
}  // namespace

Rgb PngImage::at(int x, int y) const {
  const std::vector<uint8_t>& row = rows[static_cast<size_t>(y)];
  if (colour_type == 3) {
    // Indices packed depth bits each, the leftmost pixel in the high bits.
    const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(depth);
    const int shift = 8 - depth - static_cast<int>(bit % 8);
    return palette[(row[bit / 8] >> shift) & ((1 << depth) - 1)];
  }
  const size_t n = colour_type == 6 ? 4 : 3;
  const size_t i = static_cast<size_t>(x) * n;
  return {row[i], row[i + 1], row[i + 2]};
}

std::optional<PngImage> read_png(const std::string& bytes) {
  if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
  PngImage image;
  int interlace = 0;
  int& depth = image.depth;
  std::string data;
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t length = FILE_LOCAL::be32(bytes, at);
    const std::string type = bytes.substr(at + 4, 4);
    if (at + 12 + length > bytes.size()) return std::nullopt;
    const std::string body = bytes.substr(at + 8, length);
    if (type == "IHDR" && length >= 13) {
      image.width = static_cast<int>(FILE_LOCAL::be32(body, 0));
      image.height = static_cast<int>(FILE_LOCAL::be32(body, 4));
      depth = static_cast<uint8_t>(body[8]);
      image.colour_type = static_cast<uint8_t>(body[9]);
      interlace = static_cast<uint8_t>(body[12]);
    } else if (type == "PLTE") {
      for (size_t i = 0; i + 2 < body.size(); i += 3)
        image.palette.push_back({static_cast<uint8_t>(body[i]), static_cast<uint8_t>(body[i + 1]),
                                 static_cast<uint8_t>(body[i + 2])});
    } else if (type == "IDAT") {
      data += body;
    }
    at += 12 + length;
  }
  const int pixel = image.colour_type == 3   ? 1
                    : image.colour_type == 2 ? 3
                    : image.colour_type == 6 ? 4
                                             : 0;
  const bool packed = image.colour_type == 3 && (depth == 1 || depth == 2 || depth == 4);
  if ((depth != 8 && !packed) || interlace != 0 || pixel == 0 || image.width <= 0 ||
      image.height <= 0)
    return std::nullopt;
  const size_t stride =
      (static_cast<size_t>(image.width) * static_cast<size_t>(pixel) * static_cast<size_t>(depth) +
       7) /
      8;
  std::vector<uint8_t> raw((stride + 1) * static_cast<size_t>(image.height));
  uLongf size = raw.size();
  if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(data.data()), data.size()) !=
          Z_OK ||
      size != raw.size())
    return std::nullopt;
  std::vector<uint8_t> previous(stride, 0);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* line = raw.data() + static_cast<size_t>(y) * (stride + 1);
    std::vector<uint8_t> row(line + 1, line + 1 + stride);
    for (size_t i = 0; i < stride; ++i) {
      const int left = i >= static_cast<size_t>(pixel) ? row[i - pixel] : 0;
      const int up = previous[i];
      const int up_left = i >= static_cast<size_t>(pixel) ? previous[i - pixel] : 0;
      switch (line[0]) {
        case 1:
          row[i] = static_cast<uint8_t>(row[i] + left);
          break;
        case 2:
          row[i] = static_cast<uint8_t>(row[i] + up);
          break;
        case 3:
          row[i] = static_cast<uint8_t>(row[i] + (left + up) / 2);
          break;
        case 4:
          row[i] = static_cast<uint8_t>(row[i] + FILE_LOCAL::paeth(left, up, up_left));
          break;
        default:
          break;
      }
    }
    previous = row;
    image.rows.push_back(std::move(row));
  }
  return image;
}

}  // namespace support

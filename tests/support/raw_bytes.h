#pragma once
// Field values put into a file image at their offsets, byte by byte, for
// fixtures written independently of the door's record classes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace support {

// Grows the image when the bytes reach past its end.
inline void put_bytes(std::string& image, size_t offset, std::string_view bytes) {
  if (image.size() < offset + bytes.size()) image.resize(offset + bytes.size(), '\0');
  image.replace(offset, bytes.size(), bytes);
}

inline void put_u16(std::string& image, size_t offset, uint16_t value) {
  const char le[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
  put_bytes(image, offset, std::string_view(le, 2));
}

// A length byte, then at most max characters.
inline void put_string(std::string& image, size_t offset, size_t max, std::string_view text) {
  if (text.size() > max) text = text.substr(0, max);
  put_bytes(image, offset, std::string(1, static_cast<char>(text.size())));
  put_bytes(image, offset + 1, text);
}

// The bytes as a failure message shows them: controls, backslashes and bytes
// above 126 as hex escapes.
inline std::string printable(std::string_view s) {
  std::string out;
  for (char c : s) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 32 && b < 127 && b != '\\') {
      out.push_back(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

}  // namespace support

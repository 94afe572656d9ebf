#pragma once
// Little-endian integers and length-prefixed strings inside record images.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rec {

template <size_t N>
uint8_t u8(const std::array<uint8_t, N>& b, size_t off) {
  return b[off];
}
template <size_t N>
void put_u8(std::array<uint8_t, N>& b, size_t off, uint8_t v) {
  b[off] = v;
}

template <size_t N>
uint16_t u16(const std::array<uint8_t, N>& b, size_t off) {
  return static_cast<uint16_t>(b[off] | (b[off + 1] << 8));
}
template <size_t N>
void put_u16(std::array<uint8_t, N>& b, size_t off, uint16_t v) {
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
}

template <size_t N>
int16_t s16(const std::array<uint8_t, N>& b, size_t off) {
  return static_cast<int16_t>(u16(b, off));
}
template <size_t N>
void put_s16(std::array<uint8_t, N>& b, size_t off, int16_t v) {
  put_u16(b, off, static_cast<uint16_t>(v));
}

template <size_t N>
uint32_t u32(const std::array<uint8_t, N>& b, size_t off) {
  return static_cast<uint32_t>(b[off]) | (static_cast<uint32_t>(b[off + 1]) << 8) |
         (static_cast<uint32_t>(b[off + 2]) << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}
template <size_t N>
void put_u32(std::array<uint8_t, N>& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}
template <size_t N>
int32_t s32(const std::array<uint8_t, N>& b, size_t off) {
  return static_cast<int32_t>(u32(b, off));
}
template <size_t N>
void put_s32(std::array<uint8_t, N>& b, size_t off, int32_t v) {
  put_u32(b, off, static_cast<uint32_t>(v));
}

// String[max]: a length byte, then up to max characters. A length byte above
// max reads as max, so a damaged record never reads past its field.
template <size_t N>
std::string str(const std::array<uint8_t, N>& b, size_t off, size_t max) {
  size_t len = std::min<size_t>(b[off], max);
  return std::string(reinterpret_cast<const char*>(&b[off + 1]), len);
}
// The same String[max] where it lies in a record image, without a copy.
inline std::string_view str_at(const uint8_t* image, size_t off, size_t max) {
  return {reinterpret_cast<const char*>(image + off + 1), std::min<size_t>(image[off], max)};
}
// Stores text cut to max characters; the bytes after it are left as they were.
template <size_t N>
void put_str(std::array<uint8_t, N>& b, size_t off, size_t max, std::string_view text) {
  size_t len = std::min(text.size(), max);
  b[off] = static_cast<uint8_t>(len);
  std::copy_n(text.data(), len, reinterpret_cast<char*>(&b[off + 1]));
}

template <size_t N>
bool flag(const std::array<uint8_t, N>& b, size_t off) {
  return b[off] != 0;
}
template <size_t N>
void put_flag(std::array<uint8_t, N>& b, size_t off, bool v) {
  b[off] = v ? 1 : 0;
}

}  // namespace rec

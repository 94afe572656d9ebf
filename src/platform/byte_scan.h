#pragma once
// Eight bytes looked at in one word: the scans of the output path pass over
// the bytes nobody acts on without a test per byte.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::scan {

inline constexpr uint64_t kEveryByte = 0x0101010101010101ull;
inline constexpr uint64_t kHighBits = kEveryByte * 0x80;

// The eight bytes at p, the first of them in the lowest bits.
inline uint64_t load8(const char* p) {
  uint64_t eight = 0;
  std::memcpy(&eight, p, 8);
  if constexpr (std::endian::native == std::endian::big) eight = __builtin_bswap64(eight);
  return eight;
}

// The high bit set in each byte below limit (limit at most 128). The lowest
// flag is always right; ones above a true flag may be false, so only the
// first flag or none at all is ever read.
constexpr uint64_t below(uint64_t eight, uint8_t limit) {
  return (eight - kEveryByte * limit) & ~eight & kHighBits;
}

// The high bit set in each byte equal to value; the lowest flag is right.
constexpr uint64_t equal(uint64_t eight, uint8_t value) {
  const uint64_t x = eight ^ (kEveryByte * value);
  return (x - kEveryByte) & ~x & kHighBits;
}

// The index of the byte of the lowest flag (flags non-zero).
inline size_t first(uint64_t flags) { return static_cast<size_t>(std::countr_zero(flags)) / 8; }

}  // namespace platform::scan

#pragma once
// Caller data the way RA presents or changes it: security levels with their
// limits from LIMITS.RA, dates in the caller's format, flag texts and the
// password checksum.
#include <cstdint>
#include <string>
#include <string_view>

struct Door;

namespace bbs {

inline constexpr const char* kLimitsFile = "LIMITS.RA";

// Gives the caller security level `level`, with the time and download limits
// of the best LIMITS.RA record for it (start_dir first, then ra_dir). Returns
// false when no LIMITS.RA could be read; the level is set all the same.
bool apply_security_level(Door& door, uint16_t level);

// An RA date (MM-DD-YY) in date format f (1 DD-MM-YY, 2 MM-DD-YY, 3 YY-MM-DD,
// 4 DD-Mmm-YY); f 0 is the caller's own format. "Invalid  " for a bad date.
std::string format_date(Door& door, std::string_view date, int f = 0);

// Eight characters, flag 1 first: "X" for a set bit, "-" for a clear one.
std::string flags_text(uint8_t b);

// RA's password checksum: CRC-32 of the upper-cased text, without the final
// inversion.
uint32_t password_checksum(std::string_view text);

}  // namespace bbs

#pragma once
// Line input: a value typed or edited in a field of fixed width, shown the
// same on both screens, ended by keys the caller of the operation chooses.
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

struct Door;

namespace term {

// A set of byte values, one bit per value.
using KeySet = std::bitset<256>;

// The bytes of keys; the bytes from first to last.
KeySet key_set(std::string_view keys);
KeySet key_range(uint8_t first, uint8_t last);

// Ending codes besides the keys themselves.
constexpr uint8_t kEndUp = 1;         // Up
constexpr uint8_t kEndDown = 2;       // Down
constexpr uint8_t kEndShiftTab = 3;   // Shift-Tab
constexpr uint8_t kEndLeftEdge = 4;   // Left at the first position
constexpr uint8_t kEndRightEdge = 5;  // Right at the end of the value
constexpr uint8_t kEndFull = 6;       // a character went into the last position

// Edits text in a field of max_length characters that starts at the cursor,
// its empty part shown with fill. Characters in allowed may be typed; the
// input ends on a key or code in ending, which is returned. A mask other than 0
// is shown in place of every character of the value (a secret being typed).
uint8_t edit_line(Door& door, std::string& text, uint8_t max_length, const KeySet& allowed,
                  const KeySet& ending, uint8_t fill, uint8_t mask = 0);

}  // namespace term

#pragma once
// The text-code interpreter: backtick codes and RA control codes in every
// text the door writes.
#include <cstdint>
#include <string>
#include <string_view>

struct Door;

namespace term {

constexpr uint8_t kCtrlA = 1, kCtrlF = 6, kCtrlG = 7, kCtrlK = 11, kCtrlW = 23, kCtrlX = 24,
                  kCtrlZ = 26;

// Takes one byte of output; returns what goes on to the caller and the echo.
// Codes are collected over as many calls as they take.
std::string expand_text_code(Door& door, uint8_t byte);
// While no code is open, every byte that is not a code byte passes the
// interpreter unchanged and does nothing else: the output pipeline's plain path.
bool text_codes_idle(const Door& door);
// Whether the byte opens a code, with the backtick codes and the control codes
// switched on or off as given.
constexpr bool text_code_byte(uint8_t byte, bool backtick_codes, bool control_codes) {
  if (byte == '`') return backtick_codes;
  if (byte >= 32 || !control_codes) return false;
  // Ctrl-A, F, G, K, W, X and Z.
  return byte == 1 || byte == 6 || byte == 7 || byte == 11 || byte == 23 || byte == 24 ||
         byte == 26;
}

// The text a data code (Ctrl-F or Ctrl-K, then its letter) stands for,
// without carrying anything out or touching the collecting state: for
// measuring a line before it is written. Codes that act give nothing.
std::string text_code_value(Door& door, uint8_t code, uint8_t letter);

// Text that comes from callers, ready to be written through the door text
// device as it stands: backticks doubled, so that the codes show one, and
// control characters dropped, so that nothing in it can act as a code.
std::string literal_text(std::string_view text);

// The text without its control characters (0-31 and 127): what literal text
// shows once the codes have read it.
std::string without_control_chars(std::string_view text);

// The text with every backtick code taken out, as a measurement sees it.
std::string without_text_codes(std::string_view text);

}  // namespace term

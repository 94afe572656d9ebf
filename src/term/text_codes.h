#pragma once
// The text-code interpreter: backtick codes and RA control codes in every
// text the door writes.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/control_chars.h"

struct Door;

namespace term {

// Takes one byte of output; returns what goes on to the caller and the echo.
// Codes are collected over as many calls as they take.
std::string expand_text_code(Door& door, uint8_t byte);
// While no code is open, every byte that is not a code byte passes the
// interpreter unchanged and does nothing else: the output pipeline's plain path.
bool text_codes_idle(const Door& door);
// Whether the byte opens a code, with the backtick codes and the control codes
// switched on or off as given.
constexpr bool text_code_byte(uint8_t byte, bool backtick_codes, bool control_codes) {
  if (byte == ctl::kBacktick) return backtick_codes;
  if (!control_codes) return false;
  return byte == ctl::kCtrlA || byte == ctl::kCtrlF || byte == ctl::kBell || byte == ctl::kCtrlK ||
         byte == ctl::kCtrlW || byte == ctl::kCtrlX || byte == ctl::kCtrlZ;
}

// The text a data code (Ctrl-F or Ctrl-K, then its letter) stands for,
// without carrying anything out or touching the collecting state: for
// measuring a line before it is written. Codes that act give nothing.
std::string text_code_value(Door& door, uint8_t code, uint8_t letter);

// Language prompt number n, as the call's language gives it.
std::string language_prompt(Door& door, int n);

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

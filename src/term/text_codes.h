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

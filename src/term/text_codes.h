#pragma once
// The text-code interpreter: backtick codes and RA control codes in every
// text the door writes.
#include <cstdint>
#include <string>

struct Door;

namespace term {

// Takes one byte of output; returns what goes on to the caller and the echo.
std::string expand_text_code(Door& door, uint8_t byte);

}  // namespace term

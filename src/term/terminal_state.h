#pragma once
#include <cstdint>

// What the caller's terminal is believed to show. The local colour is the
// TextScreen's attribute (text_attribute).
struct TerminalState {
  uint8_t sent_attribute = 7;
};

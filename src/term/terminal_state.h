#pragma once
#include <cstdint>

// What the caller's terminal is believed to show. The local colour is the
// TextScreen's attribute (text_attribute).
struct TerminalState {
  uint8_t sent_attribute = 7;
  // A character went into column 80 and no absolute move has followed. A
  // terminal that wraps at once is on the next row; one that wraps late
  // (xterm and its kind) still sits in column 80. Only an absolute move is
  // sure to land on both.
  bool wrap_in_doubt = false;
};

#pragma once
#include <array>
#include <cstdint>

#include "platform/ansi_parser.h"

// Where the AVATAR filter stands in the command it is collecting.
enum class AvatarPhase : uint8_t {
  idle,            // no command open
  command,         // 22 seen, the command byte is next
  pattern_length,  // 22, 25 seen, the pattern length is next
  collect,         // the command's length is known; collecting up to it
  complete,        // a whole command is collected, to be carried out
};

// The AVATAR command collected so far. It holds the longest command there
// is (repeat pattern: 22, 25, n, 255 pattern bytes, count), so every
// command completes and none can overrun it.
struct AvatarPending {
  static constexpr int kCapacity = 4 + 255;
  std::array<uint8_t, kCapacity> bytes{};
  uint16_t length = 0;
  uint16_t needed = 0;  // complete at this length; 0 while not yet known
};

// The ANSI echo: the grammar's place in the current sequence, and what
// ESC [ s saved.
struct AnsiEchoState {
  platform::AnsiParser parser;
  uint8_t saved_column = 0;
  uint8_t saved_row = 0;
};

// The AVATAR filter and the ANSI local echo.
struct EchoState {
  bool avatar_insert_mode = false;
  AvatarPhase avatar_phase = AvatarPhase::idle;
  AvatarPending avatar_pending;
  AnsiEchoState ansi;
  int repeat_depth = 0;  // repeat patterns being written, one inside the other
  // While a command taken whole from a hand-over runs: whether that hand-over
  // goes to the caller (decided once for it, as for its plain runs); -1 when
  // each send is to be decided as it comes.
  int8_t block_send = -1;
  // What an xterm-like caller's terminal must be told on top: a glyph went
  // into the last column (such a terminal does not wrap yet), and ESC [ 2 J
  // cleared (it does not home).
  bool glyph_wrapped = false;
  bool display_cleared = false;
};

#pragma once
// Turns what a host terminal sends for keys (xterm, VT220, rxvt and Linux
// console sequences, UTF-8 text) into PC key codes. Pure and resumable: bytes
// can come in any split; the device decides when a lone ESC has waited long
// enough and calls expire(). ESC [ and ESC O are read with the shared ANSI
// grammar, and the key table says which sequences are the console's keys.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ansi_parser.h"
#include "platform/cp437.h"

namespace platform {

struct PcKey {
  uint8_t code = 0;       // the byte, or the scan code of an extended key
  bool extended = false;  // sent as 0 followed by code
  uint8_t shift = 0;      // BIOS shift bits the terminal reported with it
  bool operator==(const PcKey&) const = default;
};

class KeyTranslator {
 public:
  // Sequences longer than this are not keys; the rest up to the final byte is skipped.
  static constexpr int kMaxSequence = 16;

  void feed(uint8_t byte, std::vector<PcKey>& out);
  // True while the bytes so far may still become a longer key (after ESC).
  bool pending() const { return state_ != State::ground || utf8_.pending(); }
  // Nothing more came in time: what is pending stands for itself (a lone ESC
  // is Esc, ESC O is Alt-Shift-O); a broken sequence is dropped.
  void expire(std::vector<PcKey>& out);

  // The size the terminal last reported of its text area: CSI 8 ; rows ;
  // columns t, or the cursor's position (CSI row ; column R, row 2 or more)
  // after a move to the far corner; 0 x 0 until it has. Not a key.
  struct Size {
    int rows = 0;
    int columns = 0;
    bool operator==(const Size&) const = default;
  };
  Size reported_size() const { return size_; }

 private:
  enum class State { ground, escape, sequence, linux_fkey };

  void on_ground(uint8_t byte, std::vector<PcKey>& out);
  void on_escape(uint8_t byte, std::vector<PcKey>& out);
  void on_sequence(uint8_t byte, std::vector<PcKey>& out);
  void dispatch(const AnsiSequence& s, std::vector<PcKey>& out);
  void start_sequence(bool ss3);

  State state_ = State::ground;
  AnsiParser parser_;  // the sequence after ESC [ or ESC O (read as a CSI's body)
  bool ss3_ = false;
  int taken_ = 0;  // bytes of the sequence after its introducer
  bool overflow_ = false;
  AnsiSequence salvage_;  // a malformed sequence's numbers, while salvaged_
  bool salvaged_ = false;
  Utf8Decoder utf8_;
  std::string utf8_out_;
  Size size_;
};

}  // namespace platform

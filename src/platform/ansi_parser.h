#pragma once
// The one ANSI grammar: cuts a byte stream into printable bytes, control
// bytes and complete escape and CSI sequences, the way an ECMA-48 terminal
// does. It gives them no meaning; each reader (the local echo, the ANSI
// replay of the animations) keeps its own state and acts on what it gets.
//
// Use: keep an AnsiParser per reader and hand it every byte, either
//   AnsiAction a = ansi_parse_byte(parser, byte);   // then switch on a
// or, with a reader that has the four functions below,
//   ansi_parse(parser, byte, reader);
//     reader.print(byte)              a byte to show: 32-255 outside a sequence
//     reader.execute(byte)            a control byte 0-31 (not ESC), in or out of a sequence
//     reader.csi_dispatch(sequence)   ESC [ leader? params intermediates final
//     reader.esc_dispatch(sequence)   ESC intermediates final (final not "[")
// Input may stop at any byte and go on later: all state is in the parser.
// Nothing here does I/O.
//
// Bytes 128-255 are code page 437 characters, not C1 controls; one inside a
// sequence cancels it and is printed. DEL (127) inside a sequence is ignored.
// CAN (24) and SUB (26) cancel a sequence and are executed. ESC anywhere
// starts a new sequence. String sequences (ESC ] and the like) are not
// recognised: ESC ] is a two-byte escape and the string after it is text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

enum class AnsiState : uint8_t {
  ground,               // text
  escape,               // ESC seen
  escape_intermediate,  // ESC and bytes 32-47
  csi_entry,            // ESC [ seen
  csi_param,            // digits and ";" (after an optional private leader)
  csi_intermediate,     // bytes 32-47 after the parameters
  csi_ignore,           // malformed: swallowed up to its final byte
};

enum class AnsiAction : uint8_t {
  none,          // the byte was taken into a sequence (or ignored)
  print,         // the byte is text
  execute,       // the byte is a control byte
  csi_dispatch,  // a CSI sequence is complete: see the parser's sequence
  esc_dispatch,  // an escape sequence is complete: see the parser's sequence
};

// A sequence as collected; valid from its dispatch until the next ESC.
struct AnsiSequence {
  static constexpr int kMaxParameters = 100;
  static constexpr int kMaxIntermediates = 2;
  // Larger numbers are held here rather than cut off: ESC [ 999 D still
  // means "as far left as it goes".
  static constexpr int kMaxParameterValue = 255;

  std::array<uint8_t, kMaxParameters> parameters{};
  // The first parameters once more, as the DOS readers took a number: only
  // its first five digits count (the rest are consumed all the same), and the
  // value is whole, for a reader that takes it modulo 256 as they did.
  static constexpr int kFiveDigitParameters = 16;
  static constexpr int kCountedDigits = 5;
  std::array<uint32_t, kFiveDigitParameters> five_digit_values{};
  std::array<uint8_t, kFiveDigitParameters> digit_counts{};
  // 0 when no digit or ";" followed the leader; "1;" counts 2, ";" counts 2.
  uint8_t parameter_count = 0;
  uint8_t private_leader = 0;  // one of "<=>?" right after ESC [, or 0
  std::array<uint8_t, kMaxIntermediates> intermediates{};
  uint8_t intermediate_count = 0;
  // More parameters or intermediates than fit: the extra ones were dropped.
  bool overflow = false;
  uint8_t final = 0;

  // The i-th parameter (from 0); 0 when it is missing.
  int parameter(int i) const { return i < parameter_count ? parameters[i] : 0; }
  // The i-th parameter (from 0) by its first five digits; 0 when missing.
  uint32_t five_digit_parameter(int i) const {
    return i < parameter_count && i < kFiveDigitParameters ? five_digit_values[i] : 0;
  }
  // The i-th parameter, or fallback when it is missing or 0 (the usual
  // default rule: ESC [ A and ESC [ 0 A both move one row).
  int parameter_or(int i, int fallback) const {
    const int p = parameter(i);
    return p == 0 ? fallback : p;
  }
  std::string_view intermediate_bytes() const {
    return {reinterpret_cast<const char*>(intermediates.data()), intermediate_count};
  }
};

struct AnsiParser {
  AnsiState state = AnsiState::ground;
  AnsiSequence sequence;
};

// Takes one byte and says what it completed. For print and execute the
// result is the byte itself; for a dispatch, parser.sequence.
AnsiAction ansi_parse_byte(AnsiParser& parser, uint8_t byte);

// ansi_parse_byte over bytes until one of them completes something: returns
// how many were taken, the last of them the one that gave the action (none
// when all were taken into a sequence).
size_t ansi_parse_scan(AnsiParser& parser, std::string_view bytes, AnsiAction& action);

// Back to text, dropping any open sequence.
inline void ansi_parser_reset(AnsiParser& parser) { parser = AnsiParser{}; }

// Hands one action of the parser to the reader's function for it; `byte` is
// the byte that gave it.
template <class Reader>
void ansi_dispatch(const AnsiParser& parser, AnsiAction action, uint8_t byte, Reader& reader) {
  switch (action) {
    case AnsiAction::none:
      break;
    case AnsiAction::print:
      reader.print(byte);
      break;
    case AnsiAction::execute:
      reader.execute(byte);
      break;
    case AnsiAction::csi_dispatch:
      reader.csi_dispatch(parser.sequence);
      break;
    case AnsiAction::esc_dispatch:
      reader.esc_dispatch(parser.sequence);
      break;
  }
}

// ansi_parse_byte, handing the result to the reader's function for it.
template <class Reader>
void ansi_parse(AnsiParser& parser, uint8_t byte, Reader& reader) {
  ansi_dispatch(parser, ansi_parse_byte(parser, byte), byte, reader);
}

// ansi_parse_scan, handing its action to the reader; returns the bytes taken.
template <class Reader>
size_t ansi_parse_some(AnsiParser& parser, std::string_view bytes, Reader& reader) {
  AnsiAction action = AnsiAction::none;
  const size_t taken = ansi_parse_scan(parser, bytes, action);
  const auto byte = taken > 0 ? static_cast<uint8_t>(bytes[taken - 1]) : uint8_t{0};
  ansi_dispatch(parser, action, byte, reader);
  return taken;
}

}  // namespace platform

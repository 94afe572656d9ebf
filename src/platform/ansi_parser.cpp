#include "platform/ansi_parser.h"

#include <algorithm>

#include "platform/control_chars.h"

namespace platform {
namespace {
namespace FILE_LOCAL {

constexpr uint8_t kCan = ctl::kCtrlX;  // cancel
constexpr uint8_t kSub = ctl::kCtrlZ;  // substitute: cancels as well

bool is_intermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool is_digit(uint8_t b) { return b >= '0' && b <= '9'; }
bool is_leader(uint8_t b) { return b >= 0x3C && b <= 0x3F; }
bool is_csi_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool is_esc_final(uint8_t b) { return b >= 0x30 && b <= 0x7E; }

// A fresh sequence, as ESC starts one. Parameter slots are zeroed as they
// open: nothing reads past the count.
void ansi_clear(AnsiSequence& s) {
  s.parameter_count = 0;
  s.private_leader = 0;
  s.intermediate_count = 0;
  s.overflow = false;
  s.final = 0;
}

void ansi_collect(AnsiSequence& s, uint8_t byte) {
  if (s.intermediate_count < AnsiSequence::kMaxIntermediates)
    s.intermediates[s.intermediate_count++] = byte;
  else
    s.overflow = true;
}

// The next parameter slot, zeroed.
void ansi_open_parameter(AnsiSequence& s) {
  const int i = s.parameter_count++;
  s.parameters[i] = 0;
  if (i < AnsiSequence::kFiveDigitParameters) {
    s.five_digit_values[i] = 0;
    s.digit_counts[i] = 0;
  }
}

// A digit or ";" of the parameter list; numbers stop growing at the cap.
void ansi_param(AnsiSequence& s, uint8_t byte) {
  if (s.parameter_count == 0) ansi_open_parameter(s);
  if (byte == ';') {
    if (s.parameter_count < AnsiSequence::kMaxParameters)
      ansi_open_parameter(s);
    else
      s.overflow = true;
    return;
  }
  if (s.overflow && s.parameter_count == AnsiSequence::kMaxParameters) return;
  const int i = s.parameter_count - 1;
  uint8_t& p = s.parameters[i];
  p = static_cast<uint8_t>(std::min(p * 10 + (byte - '0'), AnsiSequence::kMaxParameterValue));
  if (i < AnsiSequence::kFiveDigitParameters && s.digit_counts[i] < AnsiSequence::kCountedDigits) {
    ++s.digit_counts[i];
    s.five_digit_values[i] = s.five_digit_values[i] * 10 + (byte - '0');
  }
}

// Text: controls are executed, everything else is printed.
AnsiState ansi_ground(AnsiSequence&, uint8_t byte, AnsiAction& action) {
  action = byte < 0x20 ? AnsiAction::execute : AnsiAction::print;
  return AnsiState::ground;
}

// After ESC: "[" opens a CSI, 32-47 are intermediates, 48-126 end a
// two-byte escape.
AnsiState ansi_escape(AnsiSequence& s, uint8_t byte, AnsiAction& action) {
  if (byte == '[') return AnsiState::csi_entry;
  if (is_intermediate(byte)) {
    ansi_collect(s, byte);
    return AnsiState::escape_intermediate;
  }
  if (is_esc_final(byte)) {
    s.final = byte;
    action = AnsiAction::esc_dispatch;
    return AnsiState::ground;
  }
  return AnsiState::escape;
}

// ESC and intermediates: more intermediates, or the final byte.
AnsiState ansi_escape_intermediate(AnsiSequence& s, uint8_t byte, AnsiAction& action) {
  if (is_intermediate(byte)) {
    ansi_collect(s, byte);
    return AnsiState::escape_intermediate;
  }
  if (is_esc_final(byte)) {
    s.final = byte;
    action = AnsiAction::esc_dispatch;
    return AnsiState::ground;
  }
  return AnsiState::escape_intermediate;
}

// The CSI's final byte ends it.
AnsiState ansi_dispatch_csi(AnsiSequence& s, uint8_t byte, AnsiAction& action) {
  s.final = byte;
  action = AnsiAction::csi_dispatch;
  return AnsiState::ground;
}

// Right after ESC [: a private leader may come first.
AnsiState ansi_csi_entry(AnsiSequence& s, uint8_t byte, AnsiAction& action) {
  if (is_digit(byte) || byte == ';') {
    ansi_param(s, byte);
    return AnsiState::csi_param;
  }
  if (is_leader(byte)) {
    s.private_leader = byte;
    return AnsiState::csi_param;
  }
  if (is_intermediate(byte)) {
    ansi_collect(s, byte);
    return AnsiState::csi_intermediate;
  }
  if (is_csi_final(byte)) return ansi_dispatch_csi(s, byte, action);
  if (byte == ':') return AnsiState::csi_ignore;
  return AnsiState::csi_entry;
}

// The parameters: digits and ";"; a leader or ":" here is malformed.
AnsiState ansi_csi_param(AnsiSequence& s, uint8_t byte, AnsiAction& action) {
  if (is_digit(byte) || byte == ';') {
    ansi_param(s, byte);
    return AnsiState::csi_param;
  }
  if (is_intermediate(byte)) {
    ansi_collect(s, byte);
    return AnsiState::csi_intermediate;
  }
  if (is_csi_final(byte)) return ansi_dispatch_csi(s, byte, action);
  if (byte == ':' || is_leader(byte)) return AnsiState::csi_ignore;
  return AnsiState::csi_param;
}

// Intermediates after the parameters; a parameter byte here is malformed.
AnsiState ansi_csi_intermediate(AnsiSequence& s, uint8_t byte, AnsiAction& action) {
  if (is_intermediate(byte)) {
    ansi_collect(s, byte);
    return AnsiState::csi_intermediate;
  }
  if (is_csi_final(byte)) return ansi_dispatch_csi(s, byte, action);
  if (byte >= 0x30 && byte <= 0x3F) return AnsiState::csi_ignore;
  return AnsiState::csi_intermediate;
}

// A malformed CSI: everything up to its final byte goes, nothing is done.
AnsiState ansi_csi_ignore(AnsiSequence&, uint8_t byte, AnsiAction&) {
  return is_csi_final(byte) ? AnsiState::ground : AnsiState::csi_ignore;
}

// One byte of ansi_parse_byte; inlined where runs are scanned.
[[gnu::always_inline]] inline AnsiAction ansi_step(AnsiParser& parser, uint8_t byte) {
  AnsiSequence& s = parser.sequence;
  AnsiAction action = AnsiAction::none;
  // What holds in every state.
  if (byte == ctl::kEsc) {
    ansi_clear(s);
    parser.state = AnsiState::escape;
    return action;
  }
  if (parser.state != AnsiState::ground) {
    if (byte == kCan || byte == kSub) {
      parser.state = AnsiState::ground;
      return AnsiAction::execute;
    }
    if (byte < 0x20) return AnsiAction::execute;  // a control inside a sequence acts at once
    if (byte >= 0x80) {
      parser.state = AnsiState::ground;
      return AnsiAction::print;
    }
    if (byte == ctl::kDelete) return action;
  }
  switch (parser.state) {
    case AnsiState::ground:
      parser.state = ansi_ground(s, byte, action);
      break;
    case AnsiState::escape:
      parser.state = ansi_escape(s, byte, action);
      break;
    case AnsiState::escape_intermediate:
      parser.state = ansi_escape_intermediate(s, byte, action);
      break;
    case AnsiState::csi_entry:
      parser.state = ansi_csi_entry(s, byte, action);
      break;
    case AnsiState::csi_param:
      parser.state = ansi_csi_param(s, byte, action);
      break;
    case AnsiState::csi_intermediate:
      parser.state = ansi_csi_intermediate(s, byte, action);
      break;
    case AnsiState::csi_ignore:
      parser.state = ansi_csi_ignore(s, byte, action);
      break;
  }
  return action;
}

}  // namespace FILE_LOCAL
}  // namespace

AnsiAction ansi_parse_byte(AnsiParser& parser, uint8_t byte) {
  return FILE_LOCAL::ansi_step(parser, byte);
}

namespace {
namespace FILE_LOCAL {

// A whole ESC [ n ; n ... final of numbers of at most five digits and ";"
// only, from just past its "[" (the sequence cleared): the parameters as
// ansi_param collects them, in one tight pass. Returns the bytes taken up to
// and with the final byte, or 0 when the sequence has anything else in it or
// goes on past the buffer: the byte-wise steps take it then.
size_t ansi_simple_csi(AnsiSequence& s, std::string_view rest) {
  const auto* in = reinterpret_cast<const uint8_t*>(rest.data());
  const size_t n = rest.size();
  if (n > 0 && is_csi_final(in[0])) {
    s.final = in[0];
    return 1;
  }
  size_t j = 0;
  for (int count = 0; count < AnsiSequence::kMaxParameters; ++count) {
    uint32_t value = 0;
    int digits = 0;
    for (; j < n && is_digit(in[j]); ++j) {
      if (++digits > AnsiSequence::kCountedDigits) return 0;
      value = value * 10 + (in[j] - '0');
    }
    if (j >= n) return 0;
    s.parameters[count] =
        static_cast<uint8_t>(std::min<uint32_t>(value, AnsiSequence::kMaxParameterValue));
    if (count < AnsiSequence::kFiveDigitParameters) {
      s.five_digit_values[count] = value;
      s.digit_counts[count] = static_cast<uint8_t>(digits);
    }
    const uint8_t c = in[j++];
    if (c == ';') continue;
    if (!is_csi_final(c)) return 0;
    s.parameter_count = static_cast<uint8_t>(count + 1);
    s.final = c;
    return j;
  }
  return 0;
}

}  // namespace FILE_LOCAL
}  // namespace

size_t ansi_parse_scan(AnsiParser& parser, std::string_view bytes, AnsiAction& action) {
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    AnsiSequence& s = parser.sequence;
    const auto b = static_cast<uint8_t>(bytes[i]);
    // ESC [ and a plain sequence after it, whole in the buffer: in one pass.
    if (b == ctl::kEsc && i + 1 < n && bytes[i + 1] == '[') {
      FILE_LOCAL::ansi_clear(s);
      if (const size_t taken = FILE_LOCAL::ansi_simple_csi(s, bytes.substr(i + 2)); taken > 0) {
        parser.state = AnsiState::ground;
        action = AnsiAction::csi_dispatch;
        return i + 2 + taken;
      }
      parser.state = AnsiState::csi_entry;
      i += 2;
      continue;
    }
    // The common steps of ESC [ n ; n final, taken here as ansi_step takes them.
    if (parser.state == AnsiState::escape && b == '[') {
      if (const size_t taken = FILE_LOCAL::ansi_simple_csi(s, bytes.substr(i + 1)); taken > 0) {
        parser.state = AnsiState::ground;
        action = AnsiAction::csi_dispatch;
        return i + 1 + taken;
      }
      parser.state = AnsiState::csi_entry;
      ++i;
      continue;
    }
    if (parser.state == AnsiState::csi_entry && FILE_LOCAL::is_digit(b)) {
      FILE_LOCAL::ansi_open_parameter(s);
      parser.state = AnsiState::csi_param;
    }
    if (parser.state == AnsiState::csi_param && s.parameter_count > 0 && !s.overflow) {
      if (b == ';' && s.parameter_count < AnsiSequence::kMaxParameters) {
        FILE_LOCAL::ansi_open_parameter(s);
        ++i;
        continue;
      }
      if (FILE_LOCAL::is_csi_final(b)) {
        s.final = b;
        parser.state = AnsiState::ground;
        action = AnsiAction::csi_dispatch;
        return i + 1;
      }
    }
    // A parameter's digits, the most common bytes inside a sequence, in one loop.
    if (parser.state == AnsiState::csi_param && s.parameter_count > 0 && !s.overflow &&
        FILE_LOCAL::is_digit(b)) {
      const int k = s.parameter_count - 1;
      const bool counted = k < AnsiSequence::kFiveDigitParameters;
      int p = s.parameters[k];
      uint32_t value = counted ? s.five_digit_values[k] : 0;
      int digits = counted ? s.digit_counts[k] : AnsiSequence::kCountedDigits;
      do {
        const int d = bytes[i] - '0';
        p = std::min(p * 10 + d, AnsiSequence::kMaxParameterValue);
        if (digits < AnsiSequence::kCountedDigits) {
          ++digits;
          value = value * 10 + static_cast<uint32_t>(d);
        }
      } while (++i < n && FILE_LOCAL::is_digit(static_cast<uint8_t>(bytes[i])));
      s.parameters[k] = static_cast<uint8_t>(p);
      if (counted) {
        s.five_digit_values[k] = value;
        s.digit_counts[k] = static_cast<uint8_t>(digits);
      }
      continue;
    }
    action = FILE_LOCAL::ansi_step(parser, static_cast<uint8_t>(bytes[i++]));
    if (action != AnsiAction::none) return i;
  }
  action = AnsiAction::none;
  return n;
}

}  // namespace platform

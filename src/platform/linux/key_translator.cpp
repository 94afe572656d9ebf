#include "platform/linux/key_translator.h"

#include <array>

#include "platform/control_chars.h"
#include "platform/key_sequences.h"
#include "platform/local_keyboard.h"
#include "platform/pc_keys.h"

namespace platform {
namespace {
namespace FILE_LOCAL {

using ctl::kBackspace, ctl::kEnter, ctl::kEsc;

// The values index kNavPlain, kNavCtrl and kNavAlt without a check, so the enumerators and all
// three tables must keep the same order: nav_left is 3, and entry 3 is the Left code in each.
enum Nav {
  nav_home,
  nav_up,
  nav_page_up,
  nav_left,
  nav_right,
  nav_end,
  nav_down,
  nav_page_down,
  nav_insert,
  nav_delete
};
constexpr std::array<uint8_t, 10> kNavPlain = {
    pc_key::kHome, pc_key::kUp,   pc_key::kPgUp, pc_key::kLeft,   pc_key::kRight,
    pc_key::kEnd,  pc_key::kDown, pc_key::kPgDn, pc_key::kInsert, pc_key::kDelete};
constexpr std::array<uint8_t, 10> kNavCtrl = {
    pc_key::kCtrlHome,   pc_key::kCtrlUp,    pc_key::kCtrlPgUp, pc_key::kCtrlLeft,
    pc_key::kCtrlRight,  pc_key::kCtrlEnd,   pc_key::kCtrlDown, pc_key::kCtrlPgDn,
    pc_key::kCtrlInsert, pc_key::kCtrlDelete};
constexpr std::array<uint8_t, 10> kNavAlt = {
    pc_key::kAltHome, pc_key::kAltUp,   pc_key::kAltPgUp, pc_key::kAltLeft,   pc_key::kAltRight,
    pc_key::kAltEnd,  pc_key::kAltDown, pc_key::kAltPgDn, pc_key::kAltInsert, pc_key::kAltDelete};

// F1-F12 plain, with Shift, Ctrl and Alt.
constexpr std::array<uint8_t, 12> function_row(uint8_t (*first_ten)(int), uint8_t f11,
                                               uint8_t f12) {
  // Index 0 is F1. The tables below are constexpr, so first_ten has to be usable at compile time.
  std::array<uint8_t, 12> row{};
  for (int n = 1; n <= 10; ++n) row[n - 1] = first_ten(n);
  row[10] = f11;
  row[11] = f12;
  return row;
}
constexpr std::array<uint8_t, 12> kFnPlain =
    function_row(pc_key::function_key, pc_key::kF11, pc_key::kF12);
constexpr std::array<uint8_t, 12> kFnShift =
    function_row(pc_key::shift_function_key, pc_key::kShiftF11, pc_key::kShiftF12);
constexpr std::array<uint8_t, 12> kFnCtrl =
    function_row(pc_key::ctrl_function_key, pc_key::kCtrlF11, pc_key::kCtrlF12);
constexpr std::array<uint8_t, 12> kFnAlt =
    function_row(pc_key::alt_function_key, pc_key::kAltF11, pc_key::kAltF12);

// BIOS shift bits for an xterm modifier parameter (1 + shift 1, alt 2, ctrl 4, meta 8).
uint8_t shift_bits(int modifier) {
  // 0 (missing) and 1 (none) both mean no modifier. Otherwise the bits are the parameter less 1: 6
  // gives 5, which is Shift and Ctrl, and 9 gives 8, which counts as Alt.
  if (modifier < 2) return 0;
  int m = modifier - 1;
  uint8_t bits = 0;
  if (m & 1) bits |= kShiftLeft;
  if (m & (2 | 8)) bits |= kShiftAlt;
  if (m & 4) bits |= kShiftCtrl;
  return bits;
}

// One scan code stands for the key, so with several modifiers Alt wins over Ctrl. Shift picks no
// table of its own here and shows only in the returned shift bits.
PcKey nav_key(Nav nav, uint8_t shift) {
  uint8_t scan = (shift & kShiftAlt)    ? kNavAlt[nav]
                 : (shift & kShiftCtrl) ? kNavCtrl[nav]
                                        : kNavPlain[nav];
  return {scan, true, shift};
}

// n is 1-12.
PcKey function_key(int n, uint8_t shift) {
  uint8_t scan = (shift & kShiftAlt)    ? kFnAlt[n - 1]
                 : (shift & kShiftCtrl) ? kFnCtrl[n - 1]
                 : (shift & kShiftLeft) ? kFnShift[n - 1]
                                        : kFnPlain[n - 1];
  return {scan, true, shift};
}

// A key that the terminal reports with its modifiers (xterm's modifyOtherKeys
// form CSI 27;m;k~ and the CSI k;m u form): so Alt-Shift-C keeps its Shift.
void other_key(int code, int modifier, std::vector<PcKey>& out) {
  uint8_t shift = shift_bits(modifier);
  const bool upper = code >= 'A' && code <= 'Z', lower = code >= 'a' && code <= 'z';
  if (upper) shift |= kShiftLeft;
  // Alt is tested first, so Ctrl-Alt-C comes out as the extended Alt letter. With Ctrl alone the
  // letter is masked to a control byte: c is 99, and 99 & 0x1F is 3.
  if ((upper || lower) && (shift & kShiftAlt)) {
    out.push_back({pc_key::alt_letter(static_cast<char>(code)), true, shift});
  } else if ((upper || lower) && (shift & kShiftCtrl)) {
    out.push_back({static_cast<uint8_t>(code & 0x1F), false, shift});
  } else if (lower && (shift & kShiftLeft)) {
    out.push_back({static_cast<uint8_t>(code - 'a' + 'A'), false, shift});
  } else if ((code >= 32 && code < ctl::kDelete) || code == ctl::kTab || code == kEnter ||
             code == kEsc) {
    out.push_back({static_cast<uint8_t>(code), false, shift});
  } else if (code == ctl::kDelete || code == kBackspace) {
    out.push_back({kBackspace, false, shift});
  }
}

// The key with the modifiers the terminal reported: the cursor and editing
// keys and the function keys have a scan code of their own for each.
PcKey modified_key(uint8_t plain, uint8_t shift) {
  for (size_t i = 0; i < kNavPlain.size(); ++i)
    if (kNavPlain[i] == plain) return nav_key(static_cast<Nav>(i), shift);
  for (size_t i = 0; i < kFnPlain.size(); ++i)
    if (kFnPlain[i] == plain) return function_key(static_cast<int>(i) + 1, shift);
  return {plain, true, shift};
}

// What may stand between ESC O and its final byte.
bool ss3_body_byte(uint8_t b) {
  return (b >= '0' && b <= '9') || b == ';' || (b >= 0x40 && b <= 0x7E);
}

}  // namespace FILE_LOCAL
}  // namespace

void KeyTranslator::start_sequence(bool ss3) {
  state_ = State::sequence;
  ss3_ = ss3;
  taken_ = 0;
  overflow_ = false;
  salvaged_ = false;
  // An SS3 body has a CSI's form: the grammar reads both as one.
  ansi_parser_reset(parser_);
  ansi_parse_byte(parser_, FILE_LOCAL::kEsc);
  ansi_parse_byte(parser_, '[');
}

void KeyTranslator::feed(uint8_t byte, std::vector<PcKey>& out) {
  switch (state_) {
    case State::ground:
      on_ground(byte, out);
      break;
    case State::escape:
      on_escape(byte, out);
      break;
    case State::sequence:
      on_sequence(byte, out);
      break;
    case State::linux_fkey:
      state_ = State::ground;
      if (byte >= 'A' && byte <= 'E') out.push_back(FILE_LOCAL::function_key(byte - 'A' + 1, 0));
      break;
  }
}

void KeyTranslator::on_ground(uint8_t byte, std::vector<PcKey>& out) {
  if (utf8_.pending() && byte < 0x80) {
    utf8_.reset();  // a character cut short
    out.push_back({'?', false, 0});
  }
  if (byte >= 0x80) {
    utf8_out_.clear();
    utf8_.feed(byte, utf8_out_);
    for (char c : utf8_out_) out.push_back({static_cast<uint8_t>(c), false, 0});
    return;
  }
  if (byte == FILE_LOCAL::kEsc) {
    state_ = State::escape;
  } else if (const ControlKey* key = find_control_key(byte, kConsoleSide)) {
    out.push_back({key->key, key->extended, key->shift});
  } else {
    out.push_back({byte, false, 0});
  }
}

void KeyTranslator::on_escape(uint8_t byte, std::vector<PcKey>& out) {
  state_ = State::ground;
  if (byte == '[') return start_sequence(false);
  if (byte == 'O') return start_sequence(true);
  if (byte >= 'a' && byte <= 'z') {
    out.push_back({pc_key::alt_letter(static_cast<char>(byte)), true, kShiftAlt});
  } else if (byte >= 'A' && byte <= 'Z') {
    out.push_back({pc_key::alt_letter(static_cast<char>(byte)), true, kShiftAlt | kShiftLeft});
  } else if (byte >= '0' && byte <= '9') {
    out.push_back({pc_key::alt_digit(static_cast<char>(byte)), true, kShiftAlt});
  } else if (byte == '-') {
    out.push_back({pc_key::kAltMinus, true, kShiftAlt});
  } else if (byte == '=') {
    out.push_back({pc_key::kAltEquals, true, kShiftAlt});
  } else if (byte == ctl::kDelete || byte == FILE_LOCAL::kBackspace) {
    out.push_back({pc_key::kAltBackspace, true, kShiftAlt});
  } else if (byte == FILE_LOCAL::kEnter) {
    out.push_back({pc_key::kAltEnter, true, kShiftAlt});
  } else if (byte == FILE_LOCAL::kEsc) {
    out.push_back({FILE_LOCAL::kEsc, false, 0});  // the first was a lone Esc
    state_ = State::escape;
  } else {
    out.push_back({FILE_LOCAL::kEsc, false, 0});
    on_ground(byte, out);
  }
}

void KeyTranslator::on_sequence(uint8_t byte, std::vector<PcKey>& out) {
  // A key that cannot stand inside the sequence cuts it off and counts for
  // itself: ESC opens the next, DEL is Backspace, a control byte or a
  // character is typed; ESC O takes only numbers before its final byte.
  if (byte == FILE_LOCAL::kEsc || byte == ctl::kDelete ||
      (ss3_ && !FILE_LOCAL::ss3_body_byte(byte))) {
    state_ = State::ground;
    return on_ground(byte, out);
  }
  const AnsiState before = parser_.state;
  switch (ansi_parse_byte(parser_, byte)) {
    case AnsiAction::none:
      if (++taken_ > kMaxSequence) overflow_ = true;
      // Numbers followed by bytes the grammar has no place for still say
      // which key it is: what came before them counts, up to the final byte.
      if (before != AnsiState::csi_ignore && parser_.state == AnsiState::csi_ignore) {
        salvaged_ = parser_.sequence.parameter_count > 0 && parser_.sequence.private_leader == 0;
        if (salvaged_) salvage_ = parser_.sequence;
      }
      if (before == AnsiState::csi_ignore && parser_.state == AnsiState::ground) {
        state_ = State::ground;
        salvage_.final = byte;
        if (salvaged_ && !overflow_) dispatch(salvage_, out);
      }
      return;
    case AnsiAction::csi_dispatch: {
      state_ = State::ground;
      const AnsiSequence& s = parser_.sequence;
      // The Linux console's F1-F5: ESC [ [ and a letter.
      if (!ss3_ && taken_ == 0 && s.final == '[') {
        state_ = State::linux_fkey;
        return;
      }
      if (!overflow_) dispatch(s, out);
      return;
    }
    default:  // not a sequence after all: the byte is taken as it is
      state_ = State::ground;
      return on_ground(byte, out);
  }
}

void KeyTranslator::dispatch(const AnsiSequence& s, std::vector<PcKey>& out) {
  // Private sequences (?, >, <) are reports, not keys.
  if (s.private_leader != 0 || (s.parameter_count == 0 && s.intermediate_count != 0)) return;
  const int p1 = static_cast<int>(s.five_digit_parameter(0));
  const int p2 = static_cast<int>(s.five_digit_parameter(1));
  const int p3 = static_cast<int>(s.five_digit_parameter(2));
  // ESC O 5 A and ESC [ 1 ; 5 A both carry the modifier last.
  uint8_t shift = FILE_LOCAL::shift_bits(ss3_ && p2 == 0 ? p1 : p2);
  uint8_t final = s.final;
  if (!ss3_) {
    if (final == 'u') return FILE_LOCAL::other_key(p1, p2, out);
    if (final == '~' && p1 == 27) return FILE_LOCAL::other_key(p3, p2, out);
    if (final == 't' && p1 == 8) {
      if (p2 > 0 && p3 > 0) size_ = {p2, p3};
      return;
    }
    // A cursor position report: Shift-F3 and its kin are CSI 1 ; m R, always row 1.
    if (final == 'R' && p1 >= 2 && p2 >= 1) {
      size_ = {p1, p2};
      return;
    }
    // rxvt marks modifiers in the final byte, xterm in the second parameter.
    if (final == '^' || final == '$' || final == '@') {
      shift = final == '^' ? kShiftCtrl : final == '$' ? kShiftLeft : kShiftCtrl | kShiftLeft;
      final = '~';
    }
  }
  const KeyIntroducer introducer = ss3_ ? KeyIntroducer::ss3 : KeyIntroducer::csi;
  const VtKey* key = find_vt_key(introducer, final, final == '~' ? p1 : 0, kConsoleSide);
  if (!key) return;
  if (!key->extended) return out.push_back({key->key, false, 0});
  // A letter's own modifier (rxvt's) stands instead of any reported; a
  // number's adds to it.
  if (key->shift != 0) shift = final == '~' ? shift | key->shift : key->shift;
  out.push_back(FILE_LOCAL::modified_key(key->key, shift));
}

void KeyTranslator::expire(std::vector<PcKey>& out) {
  switch (state_) {
    case State::escape:
      out.push_back({FILE_LOCAL::kEsc, false, 0});
      break;
    case State::sequence:
      if (taken_ == 0)
        out.push_back(ss3_ ? PcKey{pc_key::kAltO, true, kShiftAlt | kShiftLeft}
                           : PcKey{pc_key::kAltLeftBracket, true, kShiftAlt});
      break;
    default:
      break;
  }
  state_ = State::ground;
  utf8_.reset();
}

}  // namespace platform

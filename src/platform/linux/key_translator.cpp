/*
 * Decodes a terminal's byte stream into PC key codes with a small state machine. feed() hands each
 * byte to the handler of the current state_; ESC leads from ground to escape, and a following [ or
 * O collects parameter bytes in params_ until a final byte sends them to dispatch(). dispatch()
 * turns them into a key with BIOS shift bits or into a size report kept in size_. A lone ESC stays
 * undecided until the next byte or expire().
 */
#include "platform/linux/key_translator.h"

#include <array>

#include "platform/control_chars.h"
#include "platform/local_keyboard.h"
#include "platform/pc_keys.h"

namespace platform {
namespace {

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

// The first two numbers of a sequence's parameters; missing ones are 0.
void parse_params(const std::string& params, int& first, int& second) {
  first = second = 0;
  int* target = &first;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      // Digits are dropped once the value reaches 10000, so it stays at or below 99999 and cannot
      // overflow an int.
      if (*target < 10000) *target = *target * 10 + (c - '0');
    } else if (c == ';') {
      if (target == &second) return;
      target = &second;
    } else {
      return;
    }
  }
}

// The third number of a sequence's parameters, 0 when missing.
int third_param(const std::string& params) {
  // For 27;5;99 the second find stops at the semicolon before 99, and the loop reads 99. With
  // fewer than two semicolons at ends as npos and the result is 0.
  size_t at = params.find(';');
  if (at != std::string::npos) at = params.find(';', at + 1);
  if (at == std::string::npos) return 0;
  int n = 0;
  for (size_t i = at + 1; i < params.size() && params[i] >= '0' && params[i] <= '9'; ++i)
    if (n < 10000) n = n * 10 + (params[i] - '0');
  return n;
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

bool is_letter_final(char c, const char* set) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

}  // namespace

// Clearing here keeps the parameters and the overflow mark of an earlier sequence out of the next
// one.
void KeyTranslator::start_sequence(State state) {
  state_ = state;
  params_.clear();
  overflow_ = false;
}

void KeyTranslator::feed(uint8_t byte, std::vector<PcKey>& out) {
  switch (state_) {
    case State::ground:
      on_ground(byte, out);
      break;
    case State::escape:
      on_escape(byte, out);
      break;
    case State::csi:
      on_csi(byte, out);
      break;
    case State::ss3:
      on_ss3(byte, out);
      break;
    case State::linux_fkey:
      state_ = State::ground;
      if (byte >= 'A' && byte <= 'E') out.push_back(function_key(byte - 'A' + 1, 0));
      break;
  }
}

void KeyTranslator::on_ground(uint8_t byte, std::vector<PcKey>& out) {
  // Every byte of a multi-byte UTF-8 character is 0x80 or above, so an ASCII byte can only
  // interrupt one. The new byte is still handled below, ESC included.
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
  switch (byte) {
    case kEsc:
      start_sequence(State::escape);
      return;
    case ctl::kNul:
      // A plain 0 would look like the lead of an extended key, so NUL goes out as extended Ctrl-@.
      out.push_back({pc_key::kCtrlAt, true, kShiftCtrl});
      return;
    case ctl::kDelete:
    case kBackspace:
      out.push_back({kBackspace, false, 0});
      return;  // Backspace either way
    default:
      out.push_back({byte, false, 0});
      return;
  }
}

void KeyTranslator::on_escape(uint8_t byte, std::vector<PcKey>& out) {
  state_ = State::ground;
  if (byte == '[') return start_sequence(State::csi);
  if (byte == 'O') return start_sequence(State::ss3);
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
  } else if (byte == ctl::kDelete || byte == kBackspace) {
    out.push_back({pc_key::kAltBackspace, true, kShiftAlt});
  } else if (byte == kEnter) {
    out.push_back({pc_key::kAltEnter, true, kShiftAlt});
  } else if (byte == kEsc) {
    // The second ESC may itself begin a sequence, so only the first is given out: ESC ESC [ A
    // becomes Esc and then Up.
    out.push_back({kEsc, false, 0});  // the first was a lone Esc
    state_ = State::escape;
  } else {
    // No Alt code is produced for this byte, so Esc goes out as a key and the byte follows on its
    // own: ESC / gives Esc and then /.
    out.push_back({kEsc, false, 0});
    on_ground(byte, out);
  }
}

void KeyTranslator::on_csi(uint8_t byte, std::vector<PcKey>& out) {
  if (byte == '[' && params_.empty()) {
    state_ = State::linux_fkey;
  } else if (byte >= 0x20 && byte <= 0x3F) {
    if (params_.size() < kMaxSequence)
      params_.push_back(static_cast<char>(byte));
    else
      overflow_ = true;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::ground;
    if (!overflow_) dispatch(static_cast<char>(byte), false, out);
  } else {
    // Not a sequence after all: give up on it and take the byte as it is.
    state_ = State::ground;
    // state_ has to be ground before this call: an ESC here opens a new sequence, and setting the
    // state afterwards would lose it.
    on_ground(byte, out);
  }
}

void KeyTranslator::on_ss3(uint8_t byte, std::vector<PcKey>& out) {
  if ((byte >= '0' && byte <= '9') || byte == ';') {
    if (params_.size() < kMaxSequence)
      params_.push_back(static_cast<char>(byte));
    else
      overflow_ = true;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::ground;
    if (!overflow_) dispatch(static_cast<char>(byte), true, out);
  } else {
    state_ = State::ground;
    on_ground(byte, out);
  }
}

void KeyTranslator::dispatch(char final_byte, bool ss3, std::vector<PcKey>& out) {
  if (!params_.empty() && !(params_[0] >= '0' && params_[0] <= '9') && params_[0] != ';')
    return;  // private sequences (?, >, <) are reports, not keys
  int p1, p2;
  parse_params(params_, p1, p2);
  // ESC O 5 A and ESC [ 1 ; 5 A both carry the modifier last.
  uint8_t shift = shift_bits(ss3 && p2 == 0 ? p1 : p2);
  // The u and 27;m;k~ forms carry a character code, not a key number, so they leave before the
  // switches below.
  if (!ss3 && final_byte == 'u') return other_key(p1, p2, out);
  if (!ss3 && final_byte == '~' && p1 == 27) return other_key(third_param(params_), p2, out);
  if (!ss3 && final_byte == 't' && p1 == 8) {
    int columns = third_param(params_);
    if (p2 > 0 && columns > 0) size_ = {p2, columns};
    return;
  }
  // A cursor position report: Shift-F3 and its kin are CSI 1 ; m R, always row 1.
  if (!ss3 && final_byte == 'R' && p1 >= 2 && p2 >= 1) {
    size_ = {p1, p2};
    return;
  }
  switch (final_byte) {
    case 'A':
      out.push_back(nav_key(nav_up, shift));
      return;
    case 'B':
      out.push_back(nav_key(nav_down, shift));
      return;
    case 'C':
      out.push_back(nav_key(nav_right, shift));
      return;
    case 'D':
      out.push_back(nav_key(nav_left, shift));
      return;
    case 'H':
      out.push_back(nav_key(nav_home, shift));
      return;
    case 'F':
      out.push_back(nav_key(nav_end, shift));
      return;
    case 'P':
      out.push_back(function_key(1, shift));
      return;
    case 'Q':
      out.push_back(function_key(2, shift));
      return;
    case 'R':
      out.push_back(function_key(3, shift));
      return;
    case 'S':
      out.push_back(function_key(4, shift));
      return;
    case 'Z':
      if (!ss3) out.push_back({pc_key::kShiftTab, true, kShiftLeft});
      return;
    case 'M':
      if (ss3) out.push_back({kEnter, false, 0});  // keypad Enter
      return;
  }
  // rxvt: ESC [ a-d are Shift-arrows, ESC O a-d Ctrl-arrows.
  if (is_letter_final(final_byte, "abcd")) {
    // The order follows the letters: c is index 2, nav_right. The modifier comes from the
    // introducer alone, so shift is not used here.
    static constexpr Nav kArrows[] = {nav_up, nav_down, nav_right, nav_left};
    out.push_back(nav_key(kArrows[final_byte - 'a'], ss3 ? kShiftCtrl : kShiftLeft));
    return;
  }
  if (ss3 || !is_letter_final(final_byte, "~^$@")) return;
  // rxvt marks modifiers in the final byte, xterm in the second parameter.
  if (final_byte == '^') shift = kShiftCtrl;
  if (final_byte == '$') shift = kShiftLeft;
  if (final_byte == '@') shift = kShiftCtrl | kShiftLeft;
  // The numbers have gaps, so each run of function keys has its own offset: 15 - 10 is F5, 17 - 11
  // is F6, 23 - 12 is F11. A number without a case, such as 16, gives no key.
  switch (p1) {
    case 1:
    case 7:
      out.push_back(nav_key(nav_home, shift));
      return;
    case 2:
      out.push_back(nav_key(nav_insert, shift));
      return;
    case 3:
      out.push_back(nav_key(nav_delete, shift));
      return;
    case 4:
    case 8:
      out.push_back(nav_key(nav_end, shift));
      return;
    case 5:
      out.push_back(nav_key(nav_page_up, shift));
      return;
    case 6:
      out.push_back(nav_key(nav_page_down, shift));
      return;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      out.push_back(function_key(p1 - 10, shift));
      return;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      out.push_back(function_key(p1 - 11, shift));
      return;
    case 23:
    case 24:
      out.push_back(function_key(p1 - 12, shift));
      return;
    // rxvt sends Shift-F3 to Shift-F10 as F13 to F20.
    case 25:
    case 26:
      // 25 - 22 is F3, 28 - 23 is F5 and 34 - 24 is F10. Shift is added to the bits already found,
      // so Ctrl from the final byte is kept.
      out.push_back(function_key(p1 - 22, shift | kShiftLeft));
      return;
    case 28:
    case 29:
      out.push_back(function_key(p1 - 23, shift | kShiftLeft));
      return;
    case 31:
    case 32:
    case 33:
    case 34:
      out.push_back(function_key(p1 - 24, shift | kShiftLeft));
      return;
  }
}

// Bytes already collected in params_ show that a real sequence broke off, so it is dropped rather
// than read as Alt-[ or Alt-Shift-O. A partial UTF-8 character is also dropped without a ?, unlike
// in on_ground().
void KeyTranslator::expire(std::vector<PcKey>& out) {
  switch (state_) {
    case State::escape:
      out.push_back({kEsc, false, 0});
      break;
    case State::ss3:
      if (params_.empty()) out.push_back({pc_key::kAltO, true, kShiftAlt | kShiftLeft});
      break;
    case State::csi:
      if (params_.empty()) out.push_back({pc_key::kAltLeftBracket, true, kShiftAlt});
      break;
    default:
      break;
  }
  state_ = State::ground;
  utf8_.reset();
}

}  // namespace platform

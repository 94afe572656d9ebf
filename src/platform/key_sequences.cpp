#include "platform/key_sequences.h"

#include <iterator>

#include "platform/control_chars.h"
#include "platform/local_keyboard.h"
#include "platform/pc_keys.h"

namespace platform {
namespace {
namespace FILE_LOCAL {

constexpr KeyIntroducer kCsi = KeyIntroducer::csi, kSs3 = KeyIntroducer::ss3;
constexpr uint8_t kCaller = kCallerSide, kConsole = kConsoleSide, kBoth = kBothSides;

// The cursor keys as ANSI, VT220, xterm and rxvt send them (ESC [ K is
// End on ANSI-BBS terminals), the function keys as VT220 and xterm do.
constexpr VtKey kVtKeys[] = {
    {kCsi, 'A', 0, pc_key::kUp, true, 0, kBoth},
    {kSs3, 'A', 0, pc_key::kUp, true, 0, kBoth},
    {kCsi, 'B', 0, pc_key::kDown, true, 0, kBoth},
    {kSs3, 'B', 0, pc_key::kDown, true, 0, kBoth},
    {kCsi, 'C', 0, pc_key::kRight, true, 0, kBoth},
    {kSs3, 'C', 0, pc_key::kRight, true, 0, kBoth},
    {kCsi, 'D', 0, pc_key::kLeft, true, 0, kBoth},
    {kSs3, 'D', 0, pc_key::kLeft, true, 0, kBoth},
    {kCsi, 'H', 0, pc_key::kHome, true, 0, kBoth},
    {kSs3, 'H', 0, pc_key::kHome, true, 0, kBoth},
    {kCsi, 'F', 0, pc_key::kEnd, true, 0, kBoth},
    {kSs3, 'F', 0, pc_key::kEnd, true, 0, kBoth},
    {kCsi, 'K', 0, pc_key::kEnd, true, 0, kCaller},
    {kSs3, 'K', 0, pc_key::kEnd, true, 0, kCaller},
    {kCsi, 'P', 0, pc_key::function_key(1), true, 0, kConsole},
    {kSs3, 'P', 0, pc_key::function_key(1), true, 0, kConsole},
    {kCsi, 'Q', 0, pc_key::function_key(2), true, 0, kConsole},
    {kSs3, 'Q', 0, pc_key::function_key(2), true, 0, kConsole},
    {kCsi, 'R', 0, pc_key::function_key(3), true, 0, kConsole},
    {kSs3, 'R', 0, pc_key::function_key(3), true, 0, kConsole},
    {kCsi, 'S', 0, pc_key::function_key(4), true, 0, kConsole},
    {kSs3, 'S', 0, pc_key::function_key(4), true, 0, kConsole},
    {kCsi, 'Z', 0, pc_key::kShiftTab, true, kShiftLeft, kConsole},
    {kSs3, 'M', 0, ctl::kEnter, false, 0, kConsole},  // keypad Enter
    // rxvt: ESC [ a-d are Shift-arrows, ESC O a-d Ctrl-arrows.
    {kCsi, 'a', 0, pc_key::kUp, true, kShiftLeft, kConsole},
    {kCsi, 'b', 0, pc_key::kDown, true, kShiftLeft, kConsole},
    {kCsi, 'c', 0, pc_key::kRight, true, kShiftLeft, kConsole},
    {kCsi, 'd', 0, pc_key::kLeft, true, kShiftLeft, kConsole},
    {kSs3, 'a', 0, pc_key::kUp, true, kShiftCtrl, kConsole},
    {kSs3, 'b', 0, pc_key::kDown, true, kShiftCtrl, kConsole},
    {kSs3, 'c', 0, pc_key::kRight, true, kShiftCtrl, kConsole},
    {kSs3, 'd', 0, pc_key::kLeft, true, kShiftCtrl, kConsole},
    // The editing keys as VT220 numbers them.
    {kCsi, '~', 1, pc_key::kHome, true, 0, kBoth},
    {kCsi, '~', 2, pc_key::kInsert, true, 0, kBoth},
    {kCsi, '~', 3, pc_key::kDelete, true, 0, kBoth},
    {kCsi, '~', 4, pc_key::kEnd, true, 0, kBoth},
    {kCsi, '~', 5, pc_key::kPgUp, true, 0, kBoth},
    {kCsi, '~', 6, pc_key::kPgDn, true, 0, kBoth},
    {kCsi, '~', 7, pc_key::kHome, true, 0, kBoth},
    {kCsi, '~', 8, pc_key::kEnd, true, 0, kBoth},
    {kSs3, '~', 1, pc_key::kHome, true, 0, kCaller},
    {kSs3, '~', 2, pc_key::kInsert, true, 0, kCaller},
    {kSs3, '~', 3, pc_key::kDelete, true, 0, kCaller},
    {kSs3, '~', 4, pc_key::kEnd, true, 0, kCaller},
    {kSs3, '~', 5, pc_key::kPgUp, true, 0, kCaller},
    {kSs3, '~', 6, pc_key::kPgDn, true, 0, kCaller},
    {kSs3, '~', 7, pc_key::kHome, true, 0, kCaller},
    {kSs3, '~', 8, pc_key::kEnd, true, 0, kCaller},
    // F1-F12 as VT220 numbers them; rxvt sends Shift-F3 to Shift-F10 as F13 to F20.
    {kCsi, '~', 11, pc_key::function_key(1), true, 0, kConsole},
    {kCsi, '~', 12, pc_key::function_key(2), true, 0, kConsole},
    {kCsi, '~', 13, pc_key::function_key(3), true, 0, kConsole},
    {kCsi, '~', 14, pc_key::function_key(4), true, 0, kConsole},
    {kCsi, '~', 15, pc_key::function_key(5), true, 0, kConsole},
    {kCsi, '~', 17, pc_key::function_key(6), true, 0, kConsole},
    {kCsi, '~', 18, pc_key::function_key(7), true, 0, kConsole},
    {kCsi, '~', 19, pc_key::function_key(8), true, 0, kConsole},
    {kCsi, '~', 20, pc_key::function_key(9), true, 0, kConsole},
    {kCsi, '~', 21, pc_key::function_key(10), true, 0, kConsole},
    {kCsi, '~', 23, pc_key::kF11, true, 0, kConsole},
    {kCsi, '~', 24, pc_key::kF12, true, 0, kConsole},
    {kCsi, '~', 25, pc_key::function_key(3), true, kShiftLeft, kConsole},
    {kCsi, '~', 26, pc_key::function_key(4), true, kShiftLeft, kConsole},
    {kCsi, '~', 28, pc_key::function_key(5), true, kShiftLeft, kConsole},
    {kCsi, '~', 29, pc_key::function_key(6), true, kShiftLeft, kConsole},
    {kCsi, '~', 31, pc_key::function_key(7), true, kShiftLeft, kConsole},
    {kCsi, '~', 32, pc_key::function_key(8), true, kShiftLeft, kConsole},
    {kCsi, '~', 33, pc_key::function_key(9), true, kShiftLeft, kConsole},
    {kCsi, '~', 34, pc_key::function_key(10), true, kShiftLeft, kConsole},
};

// A caller without cursor keys edits with the WordStar control keys; the
// console's Delete key sends DEL for Backspace, and Ctrl-@ types NUL.
constexpr ControlKey kControlKeys[] = {
    {ctl::kCtrlA, pc_key::kCtrlLeft, true, 0, kCaller},
    {ctl::kCtrlC, pc_key::kPgDn, true, 0, kCaller},
    {ctl::kCtrlF, pc_key::kCtrlRight, true, 0, kCaller},
    {ctl::kBell, pc_key::kDelete, true, 0, kCaller},  // Ctrl-G
    {ctl::kCtrlR, pc_key::kPgUp, true, 0, kCaller},
    {ctl::kCtrlV, pc_key::kInsert, true, 0, kCaller},
    {ctl::kDelete, pc_key::kDelete, true, 0, kCaller},
    {ctl::kDelete, ctl::kBackspace, false, 0, kConsole},
    {ctl::kNul, pc_key::kCtrlAt, true, kShiftCtrl, kConsole},
};

}  // namespace FILE_LOCAL
}  // namespace

const VtKey* find_vt_key(KeyIntroducer introducer, uint8_t final, int number, KeySide side) {
  for (const VtKey& k : FILE_LOCAL::kVtKeys)
    if (k.introducer == introducer && k.final == final && k.number == number && (k.sides & side))
      return &k;
  return nullptr;
}

const ControlKey* find_control_key(uint8_t byte, KeySide side) {
  for (const ControlKey& k : FILE_LOCAL::kControlKeys)
    if (k.byte == byte && (k.sides & side)) return &k;
  return nullptr;
}

KeyTables key_tables() {
  return {FILE_LOCAL::kVtKeys, static_cast<int>(std::size(FILE_LOCAL::kVtKeys)),
          FILE_LOCAL::kControlKeys, static_cast<int>(std::size(FILE_LOCAL::kControlKeys))};
}

}  // namespace platform

#pragma once
// PC key codes as the BIOS keyboard gives them. An extended key reaches the
// program as 0 followed by its scan code; these are the scan codes.
#include <cstdint>

namespace pc_key {

constexpr uint8_t kCtrlAt = 3;  // Ctrl-@, the key that types NUL
constexpr uint8_t kAltBackspace = 14;
constexpr uint8_t kShiftTab = 15;
constexpr uint8_t kAltLeftBracket = 26, kAltEnter = 28;

// Alt and a letter.
constexpr uint8_t kAltQ = 16, kAltW = 17, kAltE = 18, kAltR = 19, kAltT = 20, kAltY = 21,
                  kAltU = 22, kAltI = 23, kAltO = 24, kAltP = 25, kAltA = 30, kAltS = 31,
                  kAltD = 32, kAltF = 33, kAltG = 34, kAltH = 35, kAltJ = 36, kAltK = 37,
                  kAltL = 38, kAltZ = 44, kAltX = 45, kAltC = 46, kAltV = 47, kAltB = 48,
                  kAltN = 49, kAltM = 50;

// The scan code of Alt and a letter (either case); 0 for anything else.
constexpr uint8_t alt_letter(char letter) {
  constexpr uint8_t kByLetter[26] = {kAltA, kAltB, kAltC, kAltD, kAltE, kAltF, kAltG, kAltH, kAltI,
                                     kAltJ, kAltK, kAltL, kAltM, kAltN, kAltO, kAltP, kAltQ, kAltR,
                                     kAltS, kAltT, kAltU, kAltV, kAltW, kAltX, kAltY, kAltZ};
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  return letter >= 'A' && letter <= 'Z' ? kByLetter[letter - 'A'] : 0;
}

// Alt and a key of the top row: 1-9, 0, minus, equals.
constexpr uint8_t kAlt1 = 120, kAlt0 = 129, kAltMinus = 130, kAltEquals = 131;
constexpr uint8_t alt_digit(char digit) {
  return digit == '0' ? kAlt0 : static_cast<uint8_t>(kAlt1 + digit - '1');
}

// Function keys F1-F10, alone and with Shift, Ctrl or Alt: n from 1 to 10.
constexpr uint8_t kF1 = 59, kF10 = 68;
constexpr uint8_t kShiftF1 = 84, kCtrlF1 = 94, kAltF1 = 104;
constexpr uint8_t function_key(int n) { return static_cast<uint8_t>(kF1 + n - 1); }
constexpr uint8_t shift_function_key(int n) { return static_cast<uint8_t>(kShiftF1 + n - 1); }
constexpr uint8_t ctrl_function_key(int n) { return static_cast<uint8_t>(kCtrlF1 + n - 1); }
constexpr uint8_t alt_function_key(int n) { return static_cast<uint8_t>(kAltF1 + n - 1); }
constexpr uint8_t kF11 = 133, kF12 = 134, kShiftF11 = 135, kShiftF12 = 136, kCtrlF11 = 137,
                  kCtrlF12 = 138, kAltF11 = 139, kAltF12 = 140;

// The cursor and editing keys.
constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80,
                  kPgDn = 81, kInsert = 82, kDelete = 83;
// With Ctrl.
constexpr uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPgDn = 118,
                  kCtrlHome = 119, kCtrlPgUp = 132, kCtrlUp = 141, kCtrlDown = 145,
                  kCtrlInsert = 146, kCtrlDelete = 147;
// With Alt.
constexpr uint8_t kAltHome = 151, kAltUp = 152, kAltPgUp = 153, kAltLeft = 155, kAltRight = 157,
                  kAltEnd = 159, kAltDown = 160, kAltPgDn = 161, kAltInsert = 162, kAltDelete = 163;

}  // namespace pc_key

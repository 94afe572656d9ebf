#pragma once
// The control characters the door gives a meaning, by name. An ordinary key
// and a text byte share these values.
#include <cstdint>

namespace ctl {

constexpr uint8_t kNul = 0;
constexpr uint8_t kCtrlA = 1, kCtrlB = 2, kCtrlC = 3, kCtrlD = 4, kCtrlE = 5, kCtrlF = 6;
constexpr uint8_t kBell = 7;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCtrlK = 11;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kEnter = 13;  // carriage return
constexpr uint8_t kCtrlN = 14, kCtrlO = 15, kCtrlP = 16, kCtrlQ = 17, kCtrlR = 18, kCtrlS = 19,
                  kCtrlT = 20, kCtrlU = 21, kCtrlV = 22, kCtrlW = 23, kCtrlX = 24, kCtrlY = 25,
                  kCtrlZ = 26;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kDelete = 127;
constexpr uint8_t kBacktick = '`';

}  // namespace ctl

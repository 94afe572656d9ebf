#pragma once
// Bytes of control keys that many tests send or expect.
#include <string>

namespace support {

inline const std::string kEsc = "\x1b";
inline const std::string kCtrlA = "\x01";
inline const std::string kCtrlS = "\x13";

}  // namespace support

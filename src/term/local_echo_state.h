#pragma once
#include <cstdint>
#include <string>

// The AVATAR filter and the ANSI local echo.
struct EchoState {
  bool avatar_insert_mode = false;
};

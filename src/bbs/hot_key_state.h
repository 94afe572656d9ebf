#pragma once
#include <array>

struct Door;

using HotKeyHandler = void (*)(Door&);

// The sysop's hot keys, one slot per extended key code.
struct HotKeyState {
  std::array<HotKeyHandler, 151> hot_key_table{};
  bool hot_keys_enabled = true;
};

#pragma once
#include <array>
#include <cstdint>
#include <random>

struct Door;

using HotKeyHandler = void (*)(Door&);

// The sysop's hot keys, one slot per extended key code.
struct HotKeyState {
  std::array<HotKeyHandler, 151> hot_key_table{};
  bool hot_keys_enabled = true;
  // The line-noise key's random source, seeded from the clock at first use.
  std::minstd_rand noise;
  bool noise_seeded = false;
};

#pragma once
// One 763-byte record of ANIMATE.DAT: how the bar of one menu moves.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/bytes.h"

struct AnimationRecord {
  static constexpr size_t kSize = 763;
  static constexpr int kTextLines = 6;
  static constexpr size_t kTextLineBase = 21, kTextLineSize = 81, kTextLineMax = 80;
  static constexpr size_t kAnimationFileMax = 255;

  std::array<uint8_t, kSize> bytes{};

  std::string menu_name() const { return rec::str(bytes, 0, 8); }
  void set_menu_name(std::string_view v) { rec::put_str(bytes, 0, 8, v); }
  // 0 scrolling text, 1 wave, 2 pulse, 3 ANSI animation file.
  uint8_t bar_style() const { return bytes[9]; }
  void set_bar_style(uint8_t v) { bytes[9] = v; }
  // Styles 0-2; the low byte is the colour.
  uint16_t background() const { return rec::u16(bytes, 10); }
  void set_background(uint16_t v) { rec::put_u16(bytes, 10, v); }
  uint16_t foreground() const { return rec::u16(bytes, 12); }
  void set_foreground(uint16_t v) { rec::put_u16(bytes, 12, v); }
  // Style 0: the scrolling area; style 3: where the animation is shown.
  int16_t start_column() const { return rec::s16(bytes, 14); }
  void set_start_column(int16_t v) { rec::put_s16(bytes, 14, v); }
  int16_t end_column() const { return rec::s16(bytes, 16); }
  void set_end_column(int16_t v) { rec::put_s16(bytes, 16, v); }
  int16_t row() const { return rec::s16(bytes, 18); }
  void set_row(int16_t v) { rec::put_s16(bytes, 18, v); }
  // Style 0 text lines, i = 1-6; an empty line ends the list.
  std::string text_line(int i) const { return rec::str(bytes, line(i), kTextLineMax); }
  void set_text_line(int i, std::string_view v) { rec::put_str(bytes, line(i), kTextLineMax, v); }
  // Style 3: the ANSI animation file.
  std::string animation_file() const { return rec::str(bytes, 507, kAnimationFileMax); }
  void set_animation_file(std::string_view v) { rec::put_str(bytes, 507, kAnimationFileMax, v); }

 private:
  static size_t line(int i) { return kTextLineBase + kTextLineSize * static_cast<size_t>(i - 1); }
};

#pragma once
// One 1283-byte record of POPQUIZ.DAT: a question, four answers and the right one.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/bytes.h"

struct QuizRecord {
  static constexpr size_t kSize = 1283;
  static constexpr size_t kTextMax = 255;

  std::array<uint8_t, kSize> bytes{};

  std::string question() const { return rec::str(bytes, 2, kTextMax); }
  void set_question(std::string_view v) { rec::put_str(bytes, 2, kTextMax, v); }
  // Answers i = 1-4.
  std::string answer(int i) const { return rec::str(bytes, answer_offset(i), kTextMax); }
  void set_answer(int i, std::string_view v) { rec::put_str(bytes, answer_offset(i), kTextMax, v); }
  // 1-4; any other value makes every answer wrong.
  int8_t right_answer() const { return static_cast<int8_t>(bytes[1282]); }
  void set_right_answer(int8_t v) { bytes[1282] = static_cast<uint8_t>(v); }

  static size_t answer_offset(int i) { return 258 + 256 * static_cast<size_t>(i - 1); }
};

/*
 * Bytes come in through feed and pass one at a time through a three-state machine: ground draws or
 * moves, escape looks for '[', and csi gathers parameters until a final byte carries out the
 * command. The state, the parameters, the cursor and the colour outlive each call, so a sequence
 * may be split between two pieces. Cells lie row by row in one array, which drawing, clearing and
 * scrolling all share.
 */
#pragma once
// The ceiling the door's output pipeline is measured against: a plain
// byte-wise ANSI interpreter with an 80x25 screen of character and colour
// cells, written the straightforward way (a switch per byte, parameters
// collected as numbers, rows moved with memmove). It sends nothing and knows
// no text codes, AVATAR or windows: the work any ANSI screen must do.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace bench {

class PlainAnsi {
 public:
  static constexpr int kColumns = 80, kRows = 25;
  struct Cell {
    uint8_t ch, attr;
  };

  PlainAnsi() { clear(0, kColumns * kRows); }

  void feed(std::string_view bytes) {
    for (char ch : bytes) byte(static_cast<uint8_t>(ch));
  }
  const Cell& at(int column, int row) const { return cells_[row * kColumns + column]; }

 private:
  enum class State : uint8_t { ground, escape, csi };

  void byte(uint8_t b) {
    switch (state_) {
      case State::ground:
        if (b >= 32) return put(b);
        if (b == 27) {
          state_ = State::escape;
        } else if (b == '\r') {
          x_ = 0;
        } else if (b == '\n') {
          line_feed();
        } else if (b == '\b') {
          x_ = std::max(0, x_ - 1);
        } else if (b == '\t') {
          // From column 10 this gives (10 / 8 + 1) * 8 = 16; from column 75 it gives 80, held to
          // 79.
          x_ = std::min(kColumns - 1, (x_ / 8 + 1) * 8);
        } else {
          put(b);
        }
        return;
      case State::escape:
        if (b == '[') {
          state_ = State::csi;
          count_ = 0;
          params_[0] = 0;
        } else {
          state_ = State::ground;
        }
        return;
      case State::csi:
        if (b >= '0' && b <= '9') {
          if (count_ == 0) count_ = 1;
          // The cap keeps a long run of digits from overflowing the int.
          params_[count_ - 1] = std::min(params_[count_ - 1] * 10 + (b - '0'), 9999);
        } else if (b == ';') {
          // An empty first parameter still takes its place: ";5H" leaves 0 and 5, which means row
          // 1, column 5.
          if (count_ == 0) count_ = 1;
          if (count_ < kParams) params_[count_++] = 0;
        } else if (b >= 0x40 && b <= 0x7e) {
          state_ = State::ground;
          csi(b);
        }
        return;
    }
  }

  int param(int i, int fallback) const {
    // A parameter that is missing or zero takes the fallback.
    return i < count_ && params_[i] != 0 ? params_[i] : fallback;
  }

  void csi(uint8_t final) {
    switch (final) {
      case 'H':
      case 'f':
        y_ = std::clamp(param(0, 1), 1, kRows) - 1;
        x_ = std::clamp(param(1, 1), 1, kColumns) - 1;
        break;
      case 'A':
        y_ = std::max(0, y_ - param(0, 1));
        break;
      case 'B':
        y_ = std::min(kRows - 1, y_ + param(0, 1));
        break;
      case 'C':
        x_ = std::min(kColumns - 1, x_ + param(0, 1));
        break;
      case 'D':
        x_ = std::max(0, x_ - param(0, 1));
        break;
      case 'J':
        if (param(0, 0) == 2) {
          clear(0, kColumns * kRows);
          x_ = y_ = 0;
        } else {
          clear(y_ * kColumns + x_, kColumns * kRows);
        }
        break;
      case 'K':
        clear(y_ * kColumns + x_, (y_ + 1) * kColumns);
        break;
      case 'm':
        // With no parameters the loop still runs once, with 0, so a bare "m" resets the colour.
        for (int i = 0; i < std::max(count_, 1); ++i) sgr(i < count_ ? params_[i] : 0);
        break;
      default:
        break;
    }
  }

  void sgr(int p) {
    // Maps the sequence's colour order to the attribute's, where blue is 1 and red is 4: from 7,
    // "1;31;44" gives 0x0F, 0x0C, then 0x1C.
    static constexpr uint8_t kOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (p == 0)
      attr_ = 7;
    else if (p == 1)
      attr_ |= 0x08;
    else if (p == 5)
      attr_ |= 0x80;
    else if (p >= 30 && p <= 37)
      attr_ = static_cast<uint8_t>((attr_ & 0xF8) | kOrder[p - 30]);
    else if (p >= 40 && p <= 47)
      attr_ = static_cast<uint8_t>((attr_ & 0x8F) | (kOrder[p - 40] << 4));
  }

  void put(uint8_t b) {
    // The wrap waits for the next character, so a row filled to its last column does not scroll by
    // itself.
    if (x_ >= kColumns) {
      x_ = 0;
      line_feed();
    }
    cells_[y_ * kColumns + x_] = Cell{b, attr_};
    ++x_;
  }

  void line_feed() {
    if (y_ < kRows - 1) {
      ++y_;
      return;
    }
    // The rows overlap as they move up by one, so memcpy would not do.
    std::memmove(cells_.data(), cells_.data() + kColumns, sizeof(Cell) * kColumns * (kRows - 1));
    clear(kColumns * (kRows - 1), kColumns * kRows);
  }

  void clear(int from, int to) {
    // The end is exclusive, and blanks take the current colour.
    std::fill(cells_.begin() + from, cells_.begin() + to, Cell{' ', attr_});
  }

  static constexpr int kParams = 16;
  std::array<Cell, kColumns * kRows> cells_{};
  std::array<int, kParams> params_{};
  int count_ = 0;
  // x_ runs from 0 to 80, where 80 is a full row with its wrap pending; y_ stays within 0 to 24.
  int x_ = 0, y_ = 0;
  uint8_t attr_ = 7;
  State state_ = State::ground;
};

}  // namespace bench

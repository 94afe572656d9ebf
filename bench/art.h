#pragma once
// Generated screen art for the benchmarks, seeded so that every run feeds the
// same bytes: menu art (cursor moves, colours, box drawing, text, little
// scrolling), scrolling art (full coloured lines, nearly every line feed
// scrolls) and AVATAR art (the menu art's shape in AVATAR/0 commands), about
// 40% of their bytes sequence or command bytes; and two of other shapes:
// cursor-positioned block art with a colour every cell or two (mostly
// sequence bytes) and long runs of plain text (few). Characters above 127 are
// code page 437 drawing and shading characters (0xA0-0xDF): bytes 0x80-0x9F
// would be C1 controls to an 8-bit terminal and no fair input for it.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace bench {

class ArtMaker {
 public:
  explicit ArtMaker(uint32_t seed) : rng_(seed) {}

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // Text without bytes the door gives a meaning (controls, backticks, bars).
  void text(std::string& s, int length) {
    static const char kPlain[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:-";
    for (int i = 0; i < length; ++i) {
      if (pick(0, 2) == 0)
        s.push_back(static_cast<char>(pick(0xA0, 0xDF)));
      else
        s.push_back(kPlain[pick(0, sizeof kPlain - 2)]);
    }
  }

  void sgr(std::string& s) {
    switch (pick(0, 2)) {
      case 0:
        s += "\x1b[0;" + std::to_string(pick(0, 1)) + ";" + std::to_string(pick(30, 37)) + ";" +
             std::to_string(pick(40, 47)) + "m";
        break;
      case 1:
        s += "\x1b[" + std::to_string(pick(30, 37)) + "m";
        break;
      default:
        s += "\x1b[1;" + std::to_string(pick(30, 37)) + "m";
        break;
    }
  }

 private:
  std::mt19937 rng_;
};

inline std::string menu_art(size_t size, uint32_t seed = 16) {
  ArtMaker m(seed);
  std::string s = "\x1b[0m\x1b[2J";
  while (s.size() < size) {
    s += "\x1b[" + std::to_string(m.pick(1, 23)) + ";" + std::to_string(m.pick(1, 50)) + "H";
    if (m.pick(0, 7) == 0) s += "\x1b[K";
    for (int k = m.pick(2, 4); k > 0; --k) {
      m.sgr(s);
      m.text(s, m.pick(8, 24));
    }
    if (m.pick(0, 5) == 0) s += "\r\n";
  }
  return s;
}

inline std::string scrolling_art(size_t size, uint32_t seed = 17) {
  ArtMaker m(seed);
  std::string s = "\x1b[0m\x1b[2J\x1b[25;1H";
  while (s.size() < size) {
    int column = 0;
    while (column < 76) {
      m.sgr(s);
      int n = std::min(m.pick(6, 20), 79 - column);
      m.text(s, n);
      column += n;
    }
    s += "\r\n";
  }
  return s;
}

inline std::string avatar_art(size_t size, uint32_t seed = 18) {
  ArtMaker m(seed);
  std::string s = "\x0c";
  while (s.size() < size) {
    s += "\x16\x08";  // cursor to row, column
    s.push_back(static_cast<char>(m.pick(1, 23)));
    s.push_back(static_cast<char>(m.pick(1, 50)));
    if (m.pick(0, 7) == 0) s += "\x16\x07";  // clear to the end of the line
    for (int k = m.pick(2, 4); k > 0; --k) {
      s += "\x16\x01";  // colour
      s.push_back(static_cast<char>(m.pick(1, 0x7F)));
      if (m.pick(0, 3) == 0) {
        s += "\x19";  // a character repeated
        s.push_back(static_cast<char>(m.pick(0xB0, 0xDF)));
        s.push_back(static_cast<char>(m.pick(2, 6)));
      }
      m.text(s, m.pick(4, 11));
    }
  }
  return s;
}

// Cursor-positioned block art, the shape of drawn logos: every short run of
// code page 437 blocks and shades (0xB0-0xDF) at its own place, in its own
// colour, often one or two cells to a colour change.
inline std::string positioned_art(size_t size, uint32_t seed = 19) {
  ArtMaker m(seed);
  std::string s = "\x1b[0m\x1b[2J";
  while (s.size() < size) {
    s += "\x1b[" + std::to_string(m.pick(1, 24)) + ";" + std::to_string(m.pick(1, 76)) + "H";
    for (int k = m.pick(1, 4); k > 0; --k) {
      if (m.pick(0, 1) == 0)
        s += "\x1b[" + std::to_string(m.pick(30, 37)) + "m";
      else
        s += "\x1b[" + std::to_string(m.pick(0, 1)) + ";" + std::to_string(m.pick(30, 37)) + ";" +
             std::to_string(m.pick(40, 47)) + "m";
      for (int n = m.pick(1, 3); n > 0; --n) s.push_back(static_cast<char>(m.pick(0xB0, 0xDF)));
    }
  }
  return s;
}

// Long runs of plain text, the shape of a bulletin or a file list: whole lines
// of words with a colour change now and then and a line feed at the end.
inline std::string text_art(size_t size, uint32_t seed = 20) {
  ArtMaker m(seed);
  static const char* const kWords[] = {"the",  "files", "area", "new",    "uploads", "message",
                                       "base", "sysop", "node", "caller", "of",      "and",
                                       "to",   "BBS",   "door", "week",   "ZIP",     "1994"};
  std::string s = "\x1b[0m\x1b[2J";
  while (s.size() < size) {
    if (m.pick(0, 3) == 0) m.sgr(s);
    size_t column = 0;
    while (column < 70) {
      const std::string word = kWords[m.pick(0, sizeof kWords / sizeof kWords[0] - 1)];
      s += word;
      s += ' ';
      column += word.size() + 1;
    }
    s += "\r\n";
  }
  return s;
}

// The share of bytes that belong to ESC sequences (ANSI) or AVATAR commands.
inline double escape_share(const std::string& s, bool avatar) {
  size_t in = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (!avatar && b == 0x1b) {
      size_t j = i + 1;
      if (j < s.size() && s[j] == '[') ++j;
      while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7e)) ++j;
      in += j - i + 1;
      i = j;
    } else if (avatar && (b == 0x16 || b == 0x19 || b == 0x0c)) {
      size_t length = b == 0x0c ? 1 : 3;
      if (b == 0x16 && i + 1 < s.size()) length = s[i + 1] == 0x08 ? 4 : s[i + 1] == 0x01 ? 3 : 2;
      in += length;
      i += length - 1;
    }
  }
  return s.empty() ? 0 : static_cast<double>(in) / static_cast<double>(s.size());
}

}  // namespace bench

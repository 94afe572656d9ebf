#include "platform/cp437.h"

#include <array>

namespace platform {
namespace {
namespace FILE_LOCAL {

// clang-format off
constexpr std::array<char16_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// clang-format on

// clang-format off
constexpr std::array<char16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

// Look-alikes that terminals and keyboards produce for characters of the set.
struct Alias {
  char16_t unicode;
  uint8_t cp437;
};
constexpr std::array<Alias, 8> kAliases = {{
    {0x03B2, 0xE1},  // beta, drawn as sharp s
    {0x03BC, 0xE6},  // Greek mu
    {0x2126, 0xEA},  // ohm sign
    {0x2205, 0xED},  // empty set
    {0x2208, 0xEE},  // element of
    {0x2211, 0xE4},  // n-ary summation
    {0x220F, 0xE3},  // n-ary product
    {0x2022, 0xF9},  // bullet
}};

}  // namespace FILE_LOCAL
}  // namespace

char32_t cp437_to_unicode(uint8_t c, Cp437Controls controls) {
  if (c >= 0x80) return FILE_LOCAL::kHigh[c - 0x80];
  if (controls == Cp437Controls::keep) return c;
  if (c < 0x20) return FILE_LOCAL::kLowGlyphs[c];
  if (c == 0x7F) return 0x2302;
  return c;
}

int unicode_to_cp437(char32_t u) {
  if (u < 0x80) return static_cast<int>(u);
  for (size_t i = 0; i < FILE_LOCAL::kHigh.size(); ++i)
    if (FILE_LOCAL::kHigh[i] == u) return static_cast<int>(0x80 + i);
  for (const FILE_LOCAL::Alias& a : FILE_LOCAL::kAliases)
    if (a.unicode == u) return a.cp437;
  return -1;
}

void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (u >> 18)));
    out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

std::string cp437_to_utf8(std::string_view text, Cp437Controls controls) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) append_utf8(out, cp437_to_unicode(static_cast<uint8_t>(c), controls));
  return out;
}

bool Utf8Sequence::start(uint8_t lead) {
  remaining_ = 0;
  if (lead < 0x80) {
    code_ = lead;
    minimum_ = 0;
  } else if ((lead & 0xE0) == 0xC0) {
    code_ = lead & 0x1F;
    minimum_ = 0x80;
    remaining_ = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    code_ = lead & 0x0F;
    minimum_ = 0x800;
    remaining_ = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    code_ = lead & 0x07;
    minimum_ = 0x10000;
    remaining_ = 3;
  } else {
    return false;
  }
  return true;
}

bool Utf8Sequence::add(uint8_t byte) {
  if (remaining_ == 0 || (byte & 0xC0) != 0x80) return false;
  code_ = (code_ << 6) | (byte & 0x3F);
  --remaining_;
  return true;
}

std::optional<char32_t> Utf8Sequence::value() const {
  if (remaining_ != 0 || code_ < minimum_ || code_ > 0x10FFFF ||
      (code_ >= 0xD800 && code_ <= 0xDFFF))
    return std::nullopt;
  return code_;
}

std::optional<char32_t> decode_utf8(std::string_view text, size_t& at) {
  if (at >= text.size()) return std::nullopt;
  Utf8Sequence sequence;
  if (!sequence.start(static_cast<uint8_t>(text[at]))) return std::nullopt;
  size_t next = at + 1;
  for (; !sequence.complete(); ++next)
    if (next >= text.size() || !sequence.add(static_cast<uint8_t>(text[next]))) return std::nullopt;
  const std::optional<char32_t> c = sequence.value();
  if (c) at = next;
  return c;
}

void Utf8Decoder::finish(std::string& out) {
  const std::optional<char32_t> code = sequence_.value();
  int c = code ? unicode_to_cp437(*code) : -1;
  if (c < 0)
    unmapped(out);
  else
    out.push_back(static_cast<char>(c));
}

void Utf8Decoder::feed(uint8_t byte, std::string& out) {
  if (!sequence_.complete()) {
    if (sequence_.add(byte)) {
      if (sequence_.complete()) finish(out);
      return;
    }
    // Cut short: the broken character is shown as '?', the byte starts afresh.
    sequence_.reset();
    unmapped(out);
  }
  if (byte < 0x80)
    out.push_back(static_cast<char>(byte));
  else if (!sequence_.start(byte))
    unmapped(out);  // stray continuation byte or invalid lead
}

}  // namespace platform

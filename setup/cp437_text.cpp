#include "cp437_text.h"

#include "platform/cp437.h"

namespace setup {

char32_t cp437_to_unicode(unsigned char byte) {
  return platform::cp437_to_unicode(byte, platform::Cp437Controls::keep);
}

std::optional<unsigned char> unicode_to_cp437(char32_t c) {
  int byte = platform::unicode_to_cp437(c);
  if (byte >= 0) return static_cast<unsigned char>(byte);
  // The pictures the PC shows for the control bytes stand for those bytes here.
  for (int b = 1; b < 128; b = b == 31 ? 127 : b + 1)
    if (platform::cp437_to_unicode(static_cast<uint8_t>(b)) == c)
      return static_cast<unsigned char>(b);
  return std::nullopt;
}

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes)
    platform::append_utf8(out, cp437_to_unicode(static_cast<unsigned char>(ch)));
  return out;
}

std::string cp437_to_display(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    if (b < 32) {
      out += '^';
      out += static_cast<char>('@' + b);
    } else if (b == 127) {
      out += "^?";
    } else {
      platform::append_utf8(out, cp437_to_unicode(b));
    }
  }
  return out;
}

std::optional<std::string> utf8_to_cp437(std::string_view text, std::string* bad) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    auto c = platform::decode_utf8(text, i);
    if (!c) {
      if (bad) *bad = "a byte that is not UTF-8";
      return std::nullopt;
    }
    auto byte = unicode_to_cp437(*c);
    if (!byte) {
      if (bad) *bad = std::string(text.substr(start, i - start));
      return std::nullopt;
    }
    out += static_cast<char>(*byte);
  }
  return out;
}

}  // namespace setup

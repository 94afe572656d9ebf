#pragma once
// Code page 437, the PC character set, to and from Unicode.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// What 0-31 and 127 become: the PC's glyphs (smileys, arrows, the house) for a
// screen, or themselves for a line where they are control codes.
enum class Cp437Controls { glyphs, keep };

// The Unicode character a CP437 byte stands for. With glyphs, 0 is a blank.
char32_t cp437_to_unicode(uint8_t c, Cp437Controls controls = Cp437Controls::glyphs);

// The CP437 byte for a Unicode character; -1 when it has none. ASCII maps to
// itself, control characters included; the glyphs of 1-31 and 127 do not map
// back, so typed text cannot turn into control codes.
int unicode_to_cp437(char32_t u);

// Appends u encoded as UTF-8.
void append_utf8(std::string& out, char32_t u);

std::string cp437_to_utf8(std::string_view text, Cp437Controls controls = Cp437Controls::glyphs);

// UTF-8 to CP437, byte by byte: a character may be split across any number of
// feeds. Characters with no CP437 form and malformed sequences become '?', or
// nothing at all where a '?' would be read as a key of its own.
class Utf8Decoder {
 public:
  enum class Unmapped { question_mark, drop };
  explicit Utf8Decoder(Unmapped unmapped = Unmapped::question_mark) : unmapped_(unmapped) {}
  // Takes one byte and appends to out whatever characters it completes.
  void feed(uint8_t byte, std::string& out);
  void feed(std::string_view bytes, std::string& out) {
    for (char c : bytes) feed(static_cast<uint8_t>(c), out);
  }
  // True while a character is only partly read.
  bool pending() const { return remaining_ > 0; }
  void reset() { remaining_ = 0; }

 private:
  void finish(std::string& out);
  void unmapped(std::string& out) {
    if (unmapped_ == Unmapped::question_mark) out.push_back('?');
  }
  Unmapped unmapped_;
  char32_t code_ = 0;
  char32_t minimum_ = 0;  // smallest value the sequence's length may encode
  int remaining_ = 0;     // continuation bytes still expected
};

}  // namespace platform

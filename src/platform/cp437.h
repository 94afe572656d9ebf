#pragma once
// Code page 437, the PC character set, to and from Unicode.
#include <cstdint>
#include <optional>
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

// One UTF-8 character read a byte at a time: its lead byte, then as many
// continuation bytes as the lead announces.
class Utf8Sequence {
 public:
  // Starts a character; false for a byte that cannot lead one (a
  // continuation byte, 0xF8-0xFF). An ASCII byte is a whole character.
  bool start(uint8_t lead);
  // Adds a continuation byte; false for a byte that is none.
  bool add(uint8_t byte);
  bool complete() const { return remaining_ == 0; }
  // The complete character, when UTF-8 allows it: no overlong form, no
  // surrogate, nothing above U+10FFFF.
  std::optional<char32_t> value() const;
  void reset() { remaining_ = 0; }

 private:
  char32_t code_ = 0;
  char32_t minimum_ = 0;  // smallest value the sequence's length may encode
  int remaining_ = 0;     // continuation bytes still expected
};

// The UTF-8 character at text[at], moving at past it; nullopt (at unmoved)
// when the bytes there are not one.
std::optional<char32_t> decode_utf8(std::string_view text, size_t& at);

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
  bool pending() const { return !sequence_.complete(); }
  void reset() { sequence_.reset(); }

 private:
  void finish(std::string& out);
  void unmapped(std::string& out) {
    if (unmapped_ == Unmapped::question_mark) out.push_back('?');
  }
  Unmapped unmapped_;
  Utf8Sequence sequence_;
};

}  // namespace platform

/*
 * Checks the conversion between CP437 bytes and Unicode in both directions, and the strict reading
 * of single UTF-8 characters. Text goes out through cp437_to_utf8 and comes back through
 * Utf8Decoder, which carries an unfinished character from one feed to the next. The tests for
 * damaged input fix what replaces it: a question mark, or nothing when the decoder drops unmapped
 * input.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <optional>

namespace {
namespace FILE_LOCAL {

using platform::Cp437Controls;
using platform::Utf8Decoder;

// Nothing is flushed after the single feed, so a character left unfinished at the end of the input
// adds nothing to the result.
std::string decode(std::string_view utf8) {
  Utf8Decoder d;
  std::string out;
  d.feed(utf8, out);
  return out;
}

TEST(Cp437, KnownCharacters) {
  struct Case {
    uint8_t byte;
    // The expected values for the default mapping and for Cp437Controls::keep; they differ only
    // below 0x20 and at 0x7F, where 0x01 is a smiley in one and stays 0x01 in the other.
    char32_t glyph, on_line;
  } cases[] = {
      {0x00, U' ', 0x00},        {0x01, U'\u263A', 0x01},   {0x1B, U'\u2190', 0x1B},
      {0x07, U'\u2022', 0x07},   {'A', U'A', U'A'},         {0x7F, U'\u2302', 0x7F},
      {0x80, U'\u00C7', 0xC7},   {0xB3, U'\u2502', 0x2502}, {0xC4, U'\u2500', 0x2500},
      {0xCD, U'\u2550', 0x2550}, {0xDB, U'\u2588', 0x2588}, {0xE1, U'\u00DF', 0xDF},
      {0xFE, U'\u25A0', 0x25A0}, {0xFF, U'\u00A0', 0xA0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::cp437_to_unicode(c.byte), c.glyph) << int(c.byte);
    EXPECT_EQ(platform::cp437_to_unicode(c.byte, Cp437Controls::keep), c.on_line) << int(c.byte);
  }
  EXPECT_EQ(platform::cp437_to_utf8("\xC9\xCD\xBB"), "╔═╗");
  EXPECT_EQ(platform::cp437_to_utf8("\x03\r\n", Cp437Controls::keep), "\x03\r\n");
  EXPECT_EQ(platform::cp437_to_utf8("\x03"), "♥");
}

TEST(Cp437, EveryByteSurvivesTheRoundTripInAnySplit) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // Controls must be kept here: as a glyph, byte 0x01 would become ☺, which decodes to a question
  // mark.
  std::string utf8 = platform::cp437_to_utf8(all, Cp437Controls::keep);
  EXPECT_EQ(decode(utf8), all);
  // Both end cuts are included, so an empty feed before or after the text must change nothing.
  for (size_t cut = 0; cut <= utf8.size(); ++cut) {
    Utf8Decoder d;
    std::string out;
    d.feed(std::string_view(utf8).substr(0, cut), out);
    d.feed(std::string_view(utf8).substr(cut), out);
    ASSERT_EQ(out, all) << "cut at " << cut;
  }
}

TEST(Cp437, BadOrForeignUtf8BecomesQuestionMarks) {
  // The literal is in two pieces because A is a hex digit and would otherwise extend the \x94
  // escape.
  EXPECT_EQ(decode("\xE2\x94"
                   "A"),
            "?A");  // cut short by a plain byte
  EXPECT_EQ(decode("\x80"
                   "b"),
            "?b");                         // stray continuation byte
  EXPECT_EQ(decode("\xC0\xAF"), "?");      // overlong '/'
  EXPECT_EQ(decode("\xED\xA0\x80"), "?");  // encoded surrogate
  EXPECT_EQ(decode("\xF8x"), "?x");        // no such lead byte
  EXPECT_EQ(decode("€😀"), "??");           // nothing like them in the set
  EXPECT_EQ(decode("☺♥"), "??");           // glyphs never become control codes
  EXPECT_EQ(decode("β"), "\xE1");          // look-alike
  Utf8Decoder d;
  std::string out;
  d.feed(0xE2, out);
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(out, "");
}

TEST(Cp437, ADroppingDecoderLeavesNoQuestionMarks) {
  Utf8Decoder d(Utf8Decoder::Unmapped::drop);
  std::string out;
  // Only a, b, c and the final E2 94 80, which is U+2500 and so byte C4, may come through; the b
  // that cuts the first sequence short is itself kept.
  d.feed(
      "a\xE2\x94"
      "b\x80€😀☺\xC0\xAF"
      "c\xE2\x94\x80",
      out);
  EXPECT_EQ(out, "abc\xC4");
}

}  // namespace FILE_LOCAL
}  // namespace

TEST(Cp437, DecodeUtf8ReadsOneWholeValidCharacter) {
  struct Case {
    const char* bytes;
    size_t size;
    std::optional<char32_t> value;
  };
  const Case cases[] = {
      {"A", 1, U'A'},
      {"\xC3\xA9", 2, U'\u00E9'},
      {"\xE2\x82\xAC", 3, U'\u20AC'},
      {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
      {"\xC0\x80", 2, std::nullopt},          // overlong
      {"\xED\xA0\x80", 3, std::nullopt},      // a surrogate
      {"\xF4\x90\x80\x80", 4, std::nullopt},  // above U+10FFFF
      {"\xE2\x82", 2, std::nullopt},          // cut short
      {"\xE2\x41\xAC", 3, std::nullopt},      // not a continuation byte
      {"\x80", 1, std::nullopt},
      {"\xF8", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    // The added z puts a byte after every case, so a good character must stop at its own size and
    // E2 82 is cut short by a plain byte.
    const std::string text = std::string(c.bytes, c.size) + "z";
    size_t at = 0;
    EXPECT_EQ(platform::decode_utf8(text, at), c.value) << testing::PrintToString(c.bytes);
    // The position moves past a valid character, by 3 for E2 82 AC, and stays at 0 on failure.
    EXPECT_EQ(at, c.value ? c.size : 0) << testing::PrintToString(c.bytes);
  }
}

#include "cp437_text.h"

#include <gtest/gtest.h>

#include <set>

namespace {
namespace FILE_LOCAL {

TEST(Cp437Text, EveryByteComesBackAndNoTwoShareACharacter) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    std::string byte(1, static_cast<char>(b));
    std::string utf8 = setup::cp437_to_utf8(byte);
    EXPECT_EQ(setup::utf8_to_cp437(utf8), byte) << "byte " << b;
    EXPECT_TRUE(seen.insert(setup::cp437_to_unicode(static_cast<unsigned char>(b))).second) << b;
  }
}

TEST(Cp437Text, BoxDrawingAndPictures) {
  // The jump menu's top corner, a double line, the small square.
  EXPECT_EQ(setup::cp437_to_utf8("\xD5\xCD\xB8\xFE"), "╒═╕■");
  EXPECT_EQ(setup::utf8_to_cp437("░▒▓│"), "\xB0\xB1\xB2\xB3");
  // The pictures of the control bytes are read as those bytes.
  EXPECT_EQ(setup::utf8_to_cp437("☺♥⌂"), std::string("\x01\x03\x7F"));
}

TEST(Cp437Text, CharacterWithoutAByteIsNamed) {
  std::string bad;
  EXPECT_FALSE(setup::utf8_to_cp437("ok €", &bad));
  EXPECT_EQ(bad, "€");
  EXPECT_FALSE(setup::utf8_to_cp437("\xC3", &bad));  // cut UTF-8
}

TEST(Cp437Text, DisplayShowsControlBytes) {
  EXPECT_EQ(setup::cp437_to_display(std::string("\x01q\x7F\xC4", 4)), "^Aq^?─");
}

}  // namespace FILE_LOCAL
}  // namespace

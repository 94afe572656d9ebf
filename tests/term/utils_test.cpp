/*
 * Checks the text, number, date and delay helpers with fixed inputs, above all at the edges where
 * a helper gives up or leaves its input alone. The tests that need a door build one whose clock
 * and link belong to the test, so a wait is measured in virtual milliseconds and sent bytes can be
 * inspected.
 */
#include "term/utils.h"

#include <gtest/gtest.h>

#include "platform/end_exceptions.h"
#include "support/test_door.h"

namespace {
namespace FILE_LOCAL {

using namespace term;

TEST(Utils, NumberTexts) {
  EXPECT_EQ(int_to_str(0), "0");
  EXPECT_EQ(int_to_str(-5), "0");
  EXPECT_EQ(int_to_str(2147483647), "2147483647");
  EXPECT_EQ(int_to_str(42), "42");
  EXPECT_EQ(hex_byte(0x0A), "0A");
  EXPECT_EQ(hex_byte(255), "FF");
}

TEST(Utils, PaddingAndTrimming) {
  EXPECT_EQ(pad_left("7", 2, '0'), "07");
  EXPECT_EQ(pad_left("123", 2, '0'), "123");
  EXPECT_EQ(pad_right("123456789012", 10, ' '), "123456789012");
  EXPECT_EQ(pad_right("ab", 4, '.'), "ab..");
  EXPECT_EQ(char_string('-', 3), "---");
  // The length of 8 keeps the NUL inside the string; a bare literal would end after the tab and
  // the space. Tab, NUL and 0xFF are trimmed like spaces, while the space between x and y stays.
  EXPECT_EQ(trim_blanks(std::string("\t \0x y\xFF ", 8)), "x y");
  EXPECT_EQ(trim_left("  a "), "a ");
  EXPECT_EQ(trim_right("  a "), "  a");
  EXPECT_EQ(last_char(""), '\0');
  EXPECT_EQ(last_char("ab"), 'b');
}

TEST(Utils, WithBackslash) {
  EXPECT_EQ(with_backslash("C:"), "C:");
  EXPECT_EQ(with_backslash(" C:\\RA "), "C:\\RA\\");
  EXPECT_EQ(with_backslash("C:\\RA\\"), "C:\\RA\\");
  EXPECT_EQ(with_backslash("   "), "");
  EXPECT_EQ(with_backslash("/srv/bbs/"), "/srv/bbs/");
}

TEST(Utils, UpperCaseWithNationalLetters) {
  // The last two pairs map to themselves: 160 has no upper-case partner here, and '{' is the
  // character just after 'z', where the a-z range must stop.
  const std::pair<uint8_t, uint8_t> cases[] = {
      {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {129, 154}, {130, 144}, {132, 142}, {134, 143},
      {135, 128}, {145, 146}, {148, 153}, {164, 165}, {160, 160}, {'{', '{'}};
  for (auto [in, out] : cases) EXPECT_EQ(upcase_char(in), out) << int(in);
  EXPECT_EQ(upcase_string("main\x84"), "MAIN\x8E");
}

TEST(Utils, TextToIntAndHexValue) {
  // One bad character voids the whole number, and so does overflow: 2147483648 is one past the
  // largest int32_t and gives 0, while -2147483648 still fits.
  const std::pair<const char*, int32_t> ints[] = {{" 42 ", 42},
                                                  {"4x", 0},
                                                  {"-17", -17},
                                                  {"+3", 3},
                                                  {"", 0},
                                                  {"-", 0},
                                                  {"2147483647", 2147483647},
                                                  {"2147483648", 0},
                                                  {"-2147483648", INT32_MIN}};
  for (auto [in, out] : ints) EXPECT_EQ(text_to_int(in), out) << in;
  // Here a bad digit does not void the rest: "g7" still gives 7.
  const std::pair<const char*, uint8_t> hexes[] = {
      {"1e", 30}, {"g7", 7}, {"fff", 255}, {"", 0}, {"zz", 0}};
  for (auto [in, out] : hexes) EXPECT_EQ(hex_value(in), out) << in;
}

TEST(Utils, DateAndTime) {
  auto t = support::make_term_test_door({2009, 3, 4, 9, 5, 3, 7, 3});
  EXPECT_EQ(date_string(**t), "03-04-09");
  EXPECT_EQ(time_string(**t, false, false), "09:05");
  EXPECT_EQ(time_string(**t, true, false), "09:05:03");
  EXPECT_EQ(time_string(**t, true, true), "09:05:03.07");
}

TEST(Utils, WriteAtGoesStraightToTheScreen) {
  auto t = support::make_term_test_door();
  Door& d = **t;
  d.screen.attribute = 0x1F;
  d.screen.goto_xy(5, 5);
  // Columns and rows count from 0 here but from 1 in screen.at, so the text starts at (78, 25).
  // Three cells are left on that row, and "def" is cut off.
  write_at(d, 77, 24, "abcdef");
  EXPECT_EQ(d.screen.at(78, 25), (platform::Cell{'a', 0x1F}));
  EXPECT_EQ(d.screen.at(80, 25).ch, 'c');
  EXPECT_EQ(d.screen.cursor_column(), 5);
  EXPECT_TRUE(t->link->sent.empty());
  EXPECT_THROW(write_at(d, 0, 25, "x"), platform::RunTimeError);
}

}  // namespace FILE_LOCAL
}  // namespace

namespace {
namespace FILE_LOCAL {

TEST(Delay, WaitsWholeTicksAndAcrossMidnight) {
  // One second is 18 ticks; the wait keeps the door polling meanwhile.
  for (platform::LocalTime start : {platform::LocalTime{2026, 12, 22, 14, 0, 0, 0, 2},
                                    platform::LocalTime{2026, 12, 22, 23, 59, 59, 50, 2}}) {
    // The second start is half a second before midnight, so the day changes during the wait.
    auto t = support::make_term_test_door(start);
    Door& d = **t;
    d.call.door_started = true;
    uint64_t before = t->clock->monotonic_ms();
    term::delay_ms(d, 1000);
    uint64_t waited = t->clock->monotonic_ms() - before;
    // The bounds are 972 and 1045 ms: 54 and 55 bracket the length of a tick, and the upper one
    // allows for one tick more.
    EXPECT_GE(waited, 18 * 54u) << start.hour;
    EXPECT_LE(waited, 19 * 55u) << start.hour;
  }
}

TEST(Delay, BeforeStartUpIsAPlainWait) {
  auto t = support::make_term_test_door();
  uint64_t before = t->clock->monotonic_ms();
  term::delay_ms(**t, 250);
  EXPECT_EQ(t->clock->monotonic_ms() - before, 250u);
}

}  // namespace FILE_LOCAL
}  // namespace

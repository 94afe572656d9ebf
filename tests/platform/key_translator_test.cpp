#include "platform/linux/key_translator.h"

#include <gtest/gtest.h>

#include "platform/local_keyboard.h"

namespace {
namespace FILE_LOCAL {

using platform::KeyTranslator;
using platform::PcKey;

// PC key codes as the program reads them: an extended key is 0 and its scan.
std::string codes(const std::vector<PcKey>& keys) {
  std::string s;
  for (const PcKey& k : keys) {
    if (k.extended) s.push_back('\0');
    s.push_back(static_cast<char>(k.code));
  }
  return s;
}

std::string ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Feeds the bytes one at a time, then lets whatever waits expire.
std::string translate(std::string_view bytes, std::vector<PcKey>* keys = nullptr) {
  KeyTranslator t;
  std::vector<PcKey> out;
  for (char c : bytes) t.feed(static_cast<uint8_t>(c), out);
  t.expire(out);
  if (keys) *keys = out;
  return codes(out);
}

TEST(KeyTranslator, TerminalSequencesBecomePcKeys) {
  struct Case {
    const char* from;
    std::string to;
  } cases[] = {
      {"\x1b[A", ext(72)},
      {"\x1b[B", ext(80)},
      {"\x1b[D", ext(75)},
      {"\x1b[C", ext(77)},
      {"\x1bOA", ext(72)},
      {"\x1b[H", ext(71)},
      {"\x1b[F", ext(79)},
      {"\x1b[1~", ext(71)},
      {"\x1b[4~", ext(79)},
      {"\x1b[7~", ext(71)},
      {"\x1b[8~", ext(79)},
      {"\x1bOH", ext(71)},
      {"\x1b[5~", ext(73)},
      {"\x1b[6~", ext(81)},
      {"\x1b[2~", ext(82)},
      {"\x1b[3~", ext(83)},
      {"\x1bOP", ext(59)},
      {"\x1bOS", ext(62)},
      {"\x1b[11~", ext(59)},
      {"\x1b[15~", ext(63)},
      {"\x1b[17~", ext(64)},
      {"\x1b[21~", ext(68)},
      {"\x1b[[A", ext(59)},
      {"\x1b[[E", ext(63)},
      {"\x1b[1;2P", ext(84)},
      {"\x1b[21;2~", ext(93)},
      {"\x1bO2Q", ext(85)},
      {"\x1b[34~", ext(93)},
      {"\x1b[25~", ext(86)},  // rxvt's Shift-F3 and Shift-F10
      {"\x1b[1;5P", ext(94)},
      {"\x1b[21;5~", ext(103)},
      {"\x1b[15^", ext(98)},
      {"\x1b[1;3P", ext(104)},
      {"\x1b[21;3~", ext(113)},
      {"\x1b[23~", ext(133)},
      {"\x1b[Z", ext(15)},
      {"\x1b[1;5D", ext(115)},
      {"\x1b[1;5C", ext(116)},
      {"\x1bOd", ext(115)},
      {"\x1b[1;2A", ext(72)},
      {"\x1b[1;3A", ext(152)},
      {"\x1bq", ext(16)},
      {"\x1bp", ext(25)},
      {"\x1b"
       "a",
       ext(30)},
      {"\x1bl", ext(38)},
      {"\x1bz", ext(44)},
      {"\x1bm", ext(50)},
      {"\x1bH", ext(35)},
      {"\x1b"
       "1",
       ext(120)},
      {"\x1b"
       "0",
       ext(129)},
      {"\x1b"
       "9",
       ext(128)},
      {"\x1b", "\x1b"},
      {"\x1b\x1b[A", "\x1b" + ext(72)},
      {"\r", "\r"},
      {"\n", "\n"},
      {"\x7f", "\b"},
      {"\b", "\b"},
      {"\t", "\t"},
      {"\x01", "\x01"},
      {"hi", "hi"},
      {"\xC3\xA4\xE2\x94\x80", "\x84\xC4"},
      {"\x1b[200~x\x1b[201~", "x"},  // bracketed paste marks dropped
      {"\x1b[?1;2c", ""},
      {"\x1b[E", ""},  // reports and keypad 5: no key
      {"\x1bO", ext(24)},
      {"\x1b[", ext(26)},  // cut short: Alt-Shift-O, Alt-[
      {"\x1b[1;5", ""},
      {"\x1b,", "\x1b,"},
  };
  for (const Case& c : cases) EXPECT_EQ(translate(c.from), c.to) << "from " << c.from + 1;
}

TEST(KeyTranslator, ModifiersGoWithTheKey) {
  std::vector<PcKey> keys;
  translate(
      "\x1b[1;2A\x1b[1;6C\x1b"
      "C\x1b"
      "c\x1b[Zx",
      &keys);
  ASSERT_EQ(keys.size(), 6u);
  EXPECT_EQ(keys[0].shift, platform::kShiftLeft);
  EXPECT_EQ(keys[1].shift, platform::kShiftLeft | platform::kShiftCtrl);
  EXPECT_EQ(keys[1].code, 116);
  // Alt-Shift-C: the shift that picks the built-in chat.
  EXPECT_EQ(keys[2], (PcKey{46, true, platform::kShiftAlt | platform::kShiftLeft}));
  EXPECT_EQ(keys[3], (PcKey{46, true, platform::kShiftAlt}));
  EXPECT_EQ(keys[4].shift, platform::kShiftLeft);
  EXPECT_EQ(keys[5].shift, 0);
}

// Terminals that report other keys with their modifiers: xterm's
// modifyOtherKeys (CSI 27;m;k~) and the CSI k;m u form.
TEST(KeyTranslator, KeysReportedWithModifiersKeepTheirShift) {
  const uint8_t alt_shift = platform::kShiftAlt | platform::kShiftLeft;
  struct Case {
    const char* from;
    PcKey to;
  } cases[] = {
      {"\x1b[27;4;67~", {46, true, alt_shift}},  // Alt-Shift-C
      {"\x1b[27;4;99~", {46, true, alt_shift}},  // the same with the letter as typed
      {"\x1b[27;3;99~", {46, true, platform::kShiftAlt}},
      {"\x1b[99;4u", {46, true, alt_shift}},
      {"\x1b[67;3u", {46, true, alt_shift}},
      {"\x1b[99;5u", {3, false, platform::kShiftCtrl}},
      {"\x1b[99;2u", {'C', false, platform::kShiftLeft}},
      {"\x1b[13;2u", {13, false, platform::kShiftLeft}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    std::vector<PcKey> keys;
    translate(c.from, &keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], c.to);
  }
  EXPECT_EQ(translate("\x1b[27;4~"), "");  // no key given: nothing
  EXPECT_EQ(translate("\x1b[300;4u"), "");
}

TEST(KeyTranslator, WaitsAcrossSplitsAndOnlyTimeEndsALoneEsc) {
  KeyTranslator t;
  std::vector<PcKey> out;
  t.feed(0x1b, out);
  EXPECT_TRUE(t.pending());
  t.feed('[', out);
  t.feed('1', out);
  t.feed(';', out);
  EXPECT_TRUE(out.empty());
  t.feed('5', out);
  t.feed('C', out);
  EXPECT_FALSE(t.pending());
  EXPECT_EQ(codes(out), ext(116));

  out.clear();
  t.feed(0x1b, out);
  t.expire(out);
  t.feed('a', out);
  EXPECT_EQ(codes(out),
            "\x1b"
            "a");  // Esc, then a plain a: not Alt-A

  out.clear();
  t.feed(0xE2, out);  // a UTF-8 character in two reads
  EXPECT_TRUE(t.pending());
  t.feed(0x95, out);
  t.feed(0x90, out);
  EXPECT_EQ(codes(out), "\xCD");
}

TEST(KeyTranslator, ATerminalSizeReportIsKeptAndIsNoKey) {
  struct Case {
    std::string bytes;
    std::string keys;
    int rows, columns;
  } cases[] = {
      {"\x1b[8;20;60tx", "x", 20, 60}, {"\x1b[8;24;80t\x1b[8;50;132t", "", 50, 132},
      {"\x1b[8;0;80t", "", 0, 0},      // no size: nothing kept
      {"\x1b[4;400;600t", "", 0, 0},   // a pixel size is not the text area
      {"\x1b[20;60Rx", "x", 20, 60},   // where the cursor went in the far corner
      {"\x1b[1;2R", ext(0x56), 0, 0},  // Shift-F3, not a position
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    KeyTranslator t;
    std::vector<PcKey> out;
    for (char b : c.bytes) t.feed(static_cast<uint8_t>(b), out);
    EXPECT_EQ(codes(out), c.keys);
    EXPECT_EQ(t.reported_size(), (KeyTranslator::Size{c.rows, c.columns}));
  }
}

TEST(KeyTranslator, OverlongSequenceIsSkippedToItsEnd) {
  std::string junk = "\x1b[" + std::string(100, '1') + "~z";
  EXPECT_EQ(translate(junk), "z");
}

// The console has always taken the numbers before a byte that has no place
// in a sequence (a leader or ":" after them, a number after an intermediate)
// as the key's, up to the final byte; a leader first is a report.
TEST(KeyTranslator, NumbersBeforeAStrayByteStillNameTheKey) {
  const std::pair<const char*, std::string> cases[] = {
      {"\x1b[1;5?A", ext(141)},   // Ctrl-Up
      {"\x1b[2:C", ext(77)},      // Right
      {"\x1b[3 ;5~", ext(83)},    // Delete, the number after the blank lost
      {"\x1b[1;3:9P", ext(104)},  // Alt-F1
      {"\x1b[?1;5A", ""},        {"\x1b[:1A", ""},
  };
  for (const auto& [from, want] : cases) EXPECT_EQ(translate(from), want) << from;
}

}  // namespace FILE_LOCAL
}  // namespace

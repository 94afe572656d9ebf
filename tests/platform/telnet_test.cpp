#include "platform/linux/telnet.h"

#include <gtest/gtest.h>

using platform::TelnetFraming;
namespace tn = platform::telnet;

namespace {

std::string cmd(uint8_t verb, uint8_t option) {
  return {static_cast<char>(tn::kIac), static_cast<char>(verb), static_cast<char>(option)};
}
const std::string kIac(1, static_cast<char>(tn::kIac));

// A caller's stream with option talk, a window-size subnegotiation, escaped
// 255, a no-op and both forms of Enter.
std::string caller_stream() {
  return "ab" + cmd(tn::kWill, 31) + kIac + std::string("\xFA\x1F\x00\x50\x00\x19", 6) + kIac +
         "\xF0" + cmd(tn::kDo, tn::kEcho) + "c" + kIac + kIac + "d" + kIac + "\xF1" +
         std::string("\r\0e\r\nf\r", 8) + "g";
}
const std::string kCallerData =
    "abc\xFF"
    "d\re\rf\rg";

TEST(TelnetFraming, CommandsNeverReachTheDataWhereverTheReadsSplit) {
  std::string stream = caller_stream();
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    for (size_t cut2 = cut; cut2 <= stream.size(); ++cut2) {
      TelnetFraming t;
      std::string begin, data, reply;
      t.begin(begin);
      t.decode(stream.substr(0, cut), data, reply);
      t.decode(stream.substr(cut, cut2 - cut), data, reply);
      t.decode(stream.substr(cut2), data, reply);
      ASSERT_EQ(data, kCallerData) << "cuts " << cut << ", " << cut2;
      ASSERT_EQ(reply, cmd(tn::kDont, 31)) << "cuts " << cut << ", " << cut2;
      ASSERT_TRUE(t.local_enabled(tn::kEcho));
    }
  }
}

TEST(TelnetFraming, NegotiatesLikeABbsAndAnswersOnlyChanges) {
  TelnetFraming t;
  std::string begin;
  t.begin(begin);
  EXPECT_EQ(begin, cmd(tn::kWill, tn::kEcho) + cmd(tn::kWill, tn::kSuppressGoAhead) +
                       cmd(tn::kDo, tn::kSuppressGoAhead));
  struct Step {
    uint8_t verb, option;
    std::string answer;
  } steps[] = {
      {tn::kDo, tn::kEcho, ""},  // the answer to our offer
      {tn::kDo, tn::kSuppressGoAhead, ""},
      {tn::kWill, tn::kSuppressGoAhead, ""},
      {tn::kDo, tn::kEcho, ""},           // already on: no echo of the talk
      {tn::kDo, 24, cmd(tn::kWont, 24)},  // terminal type: refused once
      {tn::kDo, 24, ""},
      {tn::kWill, 31, cmd(tn::kDont, 31)},  // window size: refused once
      {tn::kWill, 31, ""},
      {tn::kDont, tn::kEcho, cmd(tn::kWont, tn::kEcho)},
      {tn::kDont, tn::kEcho, ""},
      {tn::kDo, tn::kEcho, cmd(tn::kWill, tn::kEcho)},
      {tn::kDo, tn::kBinary, cmd(tn::kWill, tn::kBinary)},
      {tn::kWill, tn::kBinary, cmd(tn::kDo, tn::kBinary)},
      {tn::kWont, tn::kBinary, cmd(tn::kDont, tn::kBinary)},
      {tn::kWont, tn::kBinary, ""},
  };
  for (const Step& s : steps) {
    std::string data, reply;
    t.decode(cmd(s.verb, s.option), data, reply);
    EXPECT_EQ(reply, s.answer) << int(s.verb) << " " << int(s.option);
    EXPECT_EQ(data, "");
  }
}

TEST(TelnetFraming, LongSubnegotiationIsCutAndSkippedToItsEnd) {
  TelnetFraming t;
  std::string data, reply;
  std::string body(300, 'x');
  body[10] = static_cast<char>(tn::kIac);  // an escaped 255 inside does not end it
  body.insert(11, kIac);
  t.decode(kIac + "\xFA\x18" + body + kIac + "\xF0" + "ok", data, reply);
  EXPECT_EQ(data, "ok");
  EXPECT_EQ(t.last_subnegotiation().size(), TelnetFraming::kMaxSubnegotiation);
  EXPECT_EQ(t.last_subnegotiation()[11], '\xFF');
}

TEST(TelnetFraming, DataByte255IsDoubledOnTheWayOut) {
  std::string out;
  for (uint8_t b : {uint8_t{'a'}, uint8_t{255}, uint8_t{0}}) TelnetFraming::encode(b, out);
  EXPECT_EQ(out, std::string("a\xFF\xFF\0", 4));
}

}  // namespace

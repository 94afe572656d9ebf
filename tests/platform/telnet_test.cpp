/*
 * Feeds TelnetFraming raw caller bytes and checks that it sorts them into separate strings: data
 * for the program and replies for the caller. begin sends the opening offers and decode then works
 * through the input, keeping its place in a command between calls and adding to the strings it is
 * given. Answers depend on the option state left by earlier commands, so the order of calls on one
 * object matters. The later tests cover subnegotiations, the terminal type and its character set,
 * and the escaping of outgoing bytes.
 */
#include "platform/linux/telnet.h"

#include <gtest/gtest.h>

namespace {
namespace FILE_LOCAL {

using platform::TelnetFraming;
namespace tn = platform::telnet;

std::string cmd(uint8_t verb, uint8_t option) {
  return {static_cast<char>(tn::kIac), static_cast<char>(verb), static_cast<char>(option)};
}
// A one-byte string, so that it joins with + to string literals, which two literals could not do
// by themselves.
const std::string kIac(1, static_cast<char>(tn::kIac));

// A caller's stream with option talk, a window-size subnegotiation, escaped
// 255, a no-op and both forms of Enter.
std::string caller_stream() {
  // The explicit lengths are needed because the pieces contain zero bytes. The first holds option
  // 31 and the size 80 by 25 (0x50, 0x19). The length 8 takes in the literal's own closing zero,
  // so the stream has CR NUL before e, CR LF before f and CR NUL before g.
  return "ab" + cmd(tn::kWill, 31) + kIac + std::string("\xFA\x1F\x00\x50\x00\x19", 6) + kIac +
         "\xF0" + cmd(tn::kDo, tn::kEcho) + "c" + kIac + kIac + "d" + kIac + "\xF1" +
         std::string("\r\0e\r\nf\r", 8) + "g";
}
// Both forms of Enter come out as a bare CR and the doubled 255 as a single one. The literal is
// split because \xFFd would be read as one hex escape.
const std::string kCallerData =
    "abc\xFF"
    "d\re\rf\rg";

TEST(TelnetFraming, CommandsNeverReachTheDataWhereverTheReadsSplit) {
  std::string stream = caller_stream();
  // Two cuts give three reads, some of them empty when the cuts coincide or lie at an end. A new
  // object for each pair keeps state from leaking between runs.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    for (size_t cut2 = cut; cut2 <= stream.size(); ++cut2) {
      TelnetFraming t;
      std::string begin, data, reply;
      t.begin(begin);
      t.decode(stream.substr(0, cut), data, reply);
      t.decode(stream.substr(cut, cut2 - cut), data, reply);
      t.decode(stream.substr(cut2), data, reply);
      ASSERT_EQ(data, kCallerData) << "cuts " << cut << ", " << cut2;
      // DO ECHO gets no reply because begin already offered ECHO; option 31 is the one request to
      // refuse.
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
  // The steps share one object, so their order is part of the test: the first DO 24 is answered
  // with WONT 24, the second finds nothing changed and is met with silence.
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
  // After the doubled 255 is undone there are 301 bytes, the option byte and 300 of body, and what
  // is kept stops at the limit.
  EXPECT_EQ(t.last_subnegotiation().size(), TelnetFraming::kMaxSubnegotiation);
  // Index 0 is the option byte 0x18, so body[10] is found at 11.
  EXPECT_EQ(t.last_subnegotiation()[11], '\xFF');
}

// The body goes in as it is: a 255 in it must already be doubled, and a body with a zero byte must
// come as a std::string with its length.
std::string sb(std::string_view body) { return kIac + "\xFA" + std::string(body) + kIac + "\xF0"; }

TEST(TelnetFraming, TerminalTypeIsAskedAndTheFirstNameKept) {
  TelnetFraming t;
  std::string ask;
  t.ask_terminal_type(ask);
  EXPECT_EQ(ask, cmd(tn::kDo, tn::kTerminalType) + sb("\x18\x01"));
  EXPECT_FALSE(t.terminal_type_settled());
  std::string data, reply;
  t.decode(cmd(tn::kWill, tn::kTerminalType) + "a" + sb(std::string("\x18\x00xterm-256color", 16)) +
               sb(std::string("\x18\x00vt100", 8)) + "b",
           data, reply);
  EXPECT_EQ(reply, "");  // our DO was the question; no second one
  EXPECT_EQ(data, "ab");
  EXPECT_TRUE(t.terminal_type_settled());
  EXPECT_EQ(t.terminal_type(), "XTERM-256COLOR");

  TelnetFraming refused;
  refused.ask_terminal_type(ask);
  // A refusal settles the question too, with an empty name, so a caller waiting for the answer
  // need not wait on.
  refused.decode(cmd(tn::kWont, tn::kTerminalType), data, reply);
  EXPECT_TRUE(refused.terminal_type_settled());
  EXPECT_EQ(refused.terminal_type(), "");

  // Control bytes and a 255 in a name do not survive; nothing settles unasked.
  TelnetFraming hostile;
  hostile.ask_terminal_type(ask);
  // The length 11 includes the literal's closing zero. ESC, that zero and the 255 are dropped,
  // while the printable rest of the escape sequence stays in the name.
  hostile.decode(sb(std::string("\x18\x00"
                                "AN\x1b[2JSI",
                                11) +
                    kIac + kIac),
                 data, reply);
  EXPECT_EQ(hostile.terminal_type(), "AN[2JSI");
  TelnetFraming unasked;
  unasked.decode(sb(std::string("\x18\x00XTERM", 7)), data, reply);
  EXPECT_FALSE(unasked.terminal_type_settled());
}

TEST(TelnetFraming, XtermKinSpeakUtf8AndBbsTerminalsCodePage437) {
  for (const char* name : {"XTERM", "xterm-256color", "XTERM-KITTY", "RXVT-UNICODE", "SCREEN.XTERM",
                           "TMUX-256COLOR", "LINUX", "PUTTY", "ALACRITTY", "ST-256COLOR"})
    EXPECT_TRUE(platform::terminal_type_speaks_utf8(name)) << name;
  // STX must fail although ST-256COLOR passes, so a plain prefix match on ST would be wrong. The
  // empty name, which a refusal leaves behind, counts as not UTF-8.
  for (const char* name : {"ANSI", "ANSI-BBS", "SYNCTERM", "PCANSI", "VT100", "DUMB", "", "STX"})
    EXPECT_FALSE(platform::terminal_type_speaks_utf8(name)) << name;
}

TEST(TelnetFraming, DataByte255IsDoubledOnTheWayOut) {
  std::string out;
  for (uint8_t b : {uint8_t{'a'}, uint8_t{255}, uint8_t{0}}) TelnetFraming::encode(b, out);
  EXPECT_EQ(out, std::string("a\xFF\xFF\0", 4));
}

}  // namespace FILE_LOCAL
}  // namespace

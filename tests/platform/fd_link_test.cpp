#include "platform/linux/fd_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/cp437.h"
#include "platform/linux/signals.h"
#include "support/pty.h"

namespace {
namespace FILE_LOCAL {

using platform::FdLink;
using platform::LinkOptions;
namespace tn = platform::telnet;

using support::Pty;
using support::read_exactly;

std::string cmd(uint8_t verb, uint8_t option) {
  return {static_cast<char>(tn::kIac), static_cast<char>(verb), static_cast<char>(option)};
}
const std::string kOpening = cmd(tn::kWill, tn::kEcho) + cmd(tn::kWill, tn::kSuppressGoAhead) +
                             cmd(tn::kDo, tn::kSuppressGoAhead);

void write_fd(int fd, std::string_view s) {
  ASSERT_EQ(::write(fd, s.data(), s.size()), ssize_t(s.size()));
}

// What is readable at once.
std::string read_now(int fd) {
  std::string got;
  char buffer[65536];
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
    ssize_t r = ::read(fd, buffer, sizeof buffer);
    if (r <= 0) break;
    got.append(buffer, static_cast<size_t>(r));
  }
  return got;
}

std::string collect(FdLink& link) {
  std::string data;
  while (link.byte_waiting()) data.push_back(static_cast<char>(link.receive()));
  return data;
}

// A link on one end of a socket pair; the test plays the caller on the other.
struct SocketLink {
  int fds[2] = {-1, -1};
  std::unique_ptr<FdLink> link;
  explicit SocketLink(LinkOptions options = {}) {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    link = std::make_unique<FdLink>(fds[0], fds[0], options);
    EXPECT_TRUE(link->open());
  }
  ~SocketLink() {
    link.reset();
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  int peer() const { return fds[1]; }
  void close_peer() {
    ::close(fds[1]);
    fds[1] = -1;
  }
};

class FdLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }
};

TEST_F(FdLinkTest, TelnetTalkIsTakenOutOfTheDataWhereverTheReadsSplit) {
  const std::string stream = "ab" + cmd(tn::kDo, 24) + std::string(1, '\xFF') + "\xFA\x18" +
                             std::string("\x01", 1) + "\xFF\xF0" + "c\xFF\xFF" +
                             std::string("\r\0d\r\ne", 6);
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    SocketLink s({.telnet = true});
    ASSERT_EQ(read_exactly(s.peer(), kOpening.size()), kOpening);
    write_fd(s.peer(), stream.substr(0, cut));
    std::string data = collect(*s.link);
    write_fd(s.peer(), stream.substr(cut));
    data += collect(*s.link);
    ASSERT_EQ(data, "abc\xFF\rd\re") << "cut at " << cut;
    ASSERT_EQ(read_now(s.peer()), cmd(tn::kWont, 24)) << "cut at " << cut;
  }
}

TEST_F(FdLinkTest, TelnetDoublesDataByte255) {
  SocketLink s({.telnet = true});
  read_exactly(s.peer(), kOpening.size());
  s.link->send(255);
  s.link->send("a\xFF");
  s.link->flush();
  EXPECT_EQ(read_exactly(s.peer(), 5),
            "\xFF\xFF"
            "a\xFF\xFF");
}

// The caller's bytes for text, worked out byte by byte apart from the link.
// A UTF-8 caller gets the glyphs of the control bytes a BBS terminal draws.
std::string encoded(std::string_view text, bool telnet, bool utf8) {
  std::string out;
  if (utf8) {
    for (char c : text) {
      const std::string_view acting("\0\a\b\t\n\f\r\x1b", 8);
      const bool as_is = (c >= 0x20 && c < 0x7F) || acting.find(c) != std::string_view::npos;
      out +=
          platform::cp437_to_utf8(std::string_view(&c, 1), as_is ? platform::Cp437Controls::keep
                                                                 : platform::Cp437Controls::glyphs);
    }
    return out;
  }
  for (char c : text) {
    out.push_back(c);
    if (telnet && c == '\xFF') out.push_back(c);
  }
  return out;
}

// Every byte that grows (a 255 doubled, a PC character in two or three UTF-8
// bytes) lands on every place of a small transmit buffer, sent whole and
// split in two.
TEST_F(FdLinkTest, FramingAndCharacterSetHoldAcrossEveryBufferBoundary) {
  struct Case {
    bool telnet, utf8;
  };
  const std::string tail = "\xFF\xC4\xFFz\xDB\xDB\x1b[1;31m\xFF\xFF\xB0\x84\x7F\x01\xE0";
  for (Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    for (size_t lead = 0; lead <= 40; ++lead) {
      const std::string text = std::string(lead, 'a') + tail + std::string(lead % 7, '\xFF');
      const std::string want = encoded(text, c.telnet, c.utf8) + encoded(text, c.telnet, c.utf8);
      SocketLink s({.telnet = c.telnet, .utf8 = c.utf8, .transmit_capacity = 16});
      if (c.telnet) {
        ASSERT_EQ(read_exactly(s.peer(), kOpening.size()), kOpening);
      }
      const size_t cut = lead % (text.size() + 1);
      s.link->send(text);
      s.link->send(std::string_view(text).substr(0, cut));
      s.link->send(std::string_view(text).substr(cut));
      s.link->flush();
      ASSERT_TRUE(s.link->output_empty());
      ASSERT_EQ(read_exactly(s.peer(), want.size()), want)
          << "telnet " << c.telnet << " utf8 " << c.utf8 << " lead " << lead;
      ASSERT_EQ(read_now(s.peer()), "");
    }
  }
}

// Plain text leaves in words of eight bytes: every byte, at every place of
// such a word among printable text, still comes out as itself or its glyph.
TEST_F(FdLinkTest, EveryByteAmongPlainTextIsEncodedWhereverItFalls) {
  std::string text;
  for (int b = 0; b < 256; ++b)
    text += std::string(static_cast<size_t>(b % 9), 'x') + static_cast<char>(b) + "Plain 1~ ";
  for (bool telnet : {false, true}) {
    SocketLink s({.telnet = telnet, .utf8 = true});
    if (telnet) {
      ASSERT_EQ(read_exactly(s.peer(), kOpening.size()), kOpening);
    }
    s.link->send(text);
    s.link->flush();
    const std::string want = encoded(text, telnet, true);
    EXPECT_EQ(read_exactly(s.peer(), want.size()), want) << "telnet " << telnet;
    EXPECT_EQ(read_now(s.peer()), "");
  }
}

TEST_F(FdLinkTest, OutputLeavesInLargeBlocks) {
  LinkOptions options;
  SocketLink s(options);
  int size = 1 << 20;
  setsockopt(s.fds[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  s.link->send("hello");
  for (int i = 0; i < 100; ++i) s.link->send(static_cast<uint8_t>('0' + i % 10));
  EXPECT_EQ(s.link->stream().write_calls(), 0u);  // nothing leaves before a flush
  s.link->flush();
  EXPECT_EQ(s.link->stream().write_calls(), 1u);
  EXPECT_TRUE(s.link->output_empty());
  EXPECT_EQ(read_exactly(s.peer(), 105).substr(0, 7), "hello01");

  std::string block;
  for (size_t i = 0; i < options.transmit_capacity * 2; ++i)
    block.push_back(static_cast<char>(i * 7));
  for (char c : block) s.link->send(static_cast<uint8_t>(c));  // byte by byte, as the door does
  s.link->flush();
  EXPECT_LE(s.link->stream().write_calls(), 4u);
  EXPECT_EQ(read_exactly(s.peer(), block.size()), block);
}

// While output waits to leave, input is looked at once per couple of
// milliseconds of the time the key poll noted; a wait's refresh, or the
// wall clock stepping back, makes the next look real at once.
TEST_F(FdLinkTest, WhileOutputStreamsInputIsSampledByTheNotedTime) {
  SocketLink s;
  s.link->send("pending");  // not flushed: the line is streaming
  s.link->note_time(100);
  EXPECT_TRUE(s.link->carrier());  // the real look of this moment
  struct Step {
    const char* key;  // what the caller types first, if anything
    uint64_t noted_ms;
    bool refresh;
    bool seen;
  } const steps[] = {
      {"k", 100, false, false},                         // the same moment: no second look
      {"", 101, false, false},                          // still within the interval
      {"", 102, false, true},                           // a new look finds the key
      {"l", 102, false, false}, {"", 102, true, true},  // after a wait
      {"m", 103, false, false}, {"", 50, false, true},  // the clock stepped back
  };
  for (const Step& step : steps) {
    write_fd(s.peer(), step.key);
    s.link->note_time(step.noted_ms);
    if (step.refresh) s.link->refresh_status();
    ASSERT_EQ(s.link->byte_waiting(), step.seen) << step.key << " " << step.noted_ms;
    if (step.seen) s.link->receive();
  }
}

TEST_F(FdLinkTest, CarrierIsLostWhenTheCallerHangsUpAndStaysLost) {
  SocketLink s;
  EXPECT_TRUE(s.link->carrier());
  write_fd(s.peer(), "x");
  s.close_peer();
  EXPECT_FALSE(s.link->carrier());
  EXPECT_FALSE(s.link->carrier());
  EXPECT_EQ(s.link->poll_fd(), -1);
  s.link->send("dropped");
  EXPECT_FALSE(s.link->drain(10));
}

TEST_F(FdLinkTest, CarrierIsLostWhenAWriteFails) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  {
    FdLink link(in[0], out[1]);
    ASSERT_TRUE(link.open());
    ::close(out[0]);  // the reader of our output is gone
    link.send("lost");
    link.flush();
    EXPECT_TRUE(link.stream().lost());
    EXPECT_FALSE(link.carrier());
  }
  for (int fd : {in[0], in[1], out[1]}) ::close(fd);
}

TEST_F(FdLinkTest, StdioOnPipesLeavesTheInheritedDescriptorsAsFound) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  int in_flags = fcntl(in[0], F_GETFL), out_flags = fcntl(out[1], F_GETFL);
  {
    FdLink link(in[0], out[1]);
    ASSERT_TRUE(link.open());
    EXPECT_FALSE(link.byte_waiting());  // nothing there: no blocking either
    write_fd(in[1], "key");
    EXPECT_EQ(collect(link), "key");
    link.send("screen");
    EXPECT_TRUE(link.drain(1000));
    EXPECT_EQ(read_exactly(out[0], 6), "screen");
    EXPECT_EQ(fcntl(in[0], F_GETFL), in_flags);
    EXPECT_EQ(fcntl(out[1], F_GETFL), out_flags);
    ::close(in[1]);  // the caller's side closes
    EXPECT_FALSE(link.carrier());
    link.close();
    EXPECT_GE(fcntl(in[0], F_GETFD), 0);  // still the parent's, still open
    EXPECT_GE(fcntl(out[1], F_GETFD), 0);
  }
  for (int fd : {in[0], out[0], out[1]}) ::close(fd);
}

// The caller's line goes to no child program unless one is handed it: one
// socket both ways, or a descriptor each way.
TEST_F(FdLinkTest, TheLinesDescriptorsAreClosedForChildPrograms) {
  int pair[2], pipe_in[2], pipe_out[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ASSERT_EQ(pipe(pipe_in), 0);
  ASSERT_EQ(pipe(pipe_out), 0);
  struct Case {
    int in, out;
  };
  for (const Case c : {Case{pair[0], pair[0]}, Case{pipe_in[0], pipe_out[1]}}) {
    for (int fd : {c.in, c.out}) ASSERT_EQ(fcntl(fd, F_SETFD, 0), 0);
    FdLink link(c.in, c.out);
    ASSERT_TRUE(link.open());
    for (int fd : {c.in, c.out}) EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
  }
  for (int fd : {pair[0], pair[1], pipe_in[0], pipe_in[1], pipe_out[0], pipe_out[1]}) ::close(fd);
}

TEST_F(FdLinkTest, StalledCallerIsGivenUpInsteadOfHoldingTheDoorForEver) {
  SocketLink s({.transmit_capacity = 1024, .stall_timeout_ms = 30});
  int small = 4096;
  setsockopt(s.fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::string chunk(1000, 'x');
  s.link->send(chunk);
  EXPECT_TRUE(s.link->carrier());
  for (int i = 0; i < 2000 && !s.link->stream().lost(); ++i) s.link->send(chunk);
  EXPECT_FALSE(s.link->carrier());
}

TEST_F(FdLinkTest, DrainWaitsOnlyAsLongAsItIsToldAndPurgeDropsOutput) {
  SocketLink s({.transmit_capacity = 256 * 1024});
  int small = 4096;
  setsockopt(s.fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::string big(200 * 1024, 'y');
  s.link->send(big);
  s.link->flush();
  EXPECT_FALSE(s.link->output_empty());
  EXPECT_FALSE(s.link->drain(20));  // the caller reads nothing: not out in time
  std::string got;
  while (got.size() < big.size()) {
    got += read_now(s.peer());
    s.link->flush();
  }
  EXPECT_TRUE(s.link->drain(1000));

  s.link->send("abc");
  s.link->purge_output();
  EXPECT_TRUE(s.link->output_empty());
  s.link->send("z");
  s.link->flush();
  EXPECT_EQ(read_exactly(s.peer(), 1), "z");
  EXPECT_EQ(read_now(s.peer()), "");
}

TEST_F(FdLinkTest, LoweringDtrShutsTheSocketDown) {
  SocketLink s;
  s.link->set_dtr(false);
  EXPECT_FALSE(s.link->carrier());
  char c;
  EXPECT_EQ(::read(s.peer(), &c, 1), 0);  // the caller sees the end of the call
}

TEST_F(FdLinkTest, InetdStyleStdioOnOneSocketIsASocketBothWays) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  int in = dup(fds[0]);
  {
    FdLink link(in, fds[0]);
    ASSERT_TRUE(link.open());
    link.send("hi");
    link.flush();
    EXPECT_EQ(read_exactly(fds[1], 2), "hi");
    EXPECT_EQ(fcntl(in, F_GETFL) & O_NONBLOCK, 0);
    link.set_dtr(false);
    char c;
    EXPECT_EQ(::read(fds[1], &c, 1), 0);
  }
  for (int fd : {in, fds[0], fds[1]}) ::close(fd);
}

// A caller on TCP: what the door writes leaves at once, without waiting for
// the acknowledgement of what went before (a frame held for a round trip
// would show a fast line as one that is behind).
TEST_F(FdLinkTest, OnTcpOutputDoesNotWaitForAnAcknowledgement) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length), 0);
  const int caller = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  const int door_end = accept(listener, nullptr, nullptr);
  ASSERT_GE(door_end, 0);
  {
    FdLink link(door_end, door_end);
    ASSERT_TRUE(link.open());
    int on = 0;
    socklen_t size = sizeof on;
    ASSERT_EQ(getsockopt(door_end, IPPROTO_TCP, TCP_NODELAY, &on, &size), 0);
    EXPECT_NE(on, 0);
  }
  for (int fd : {door_end, caller, listener}) ::close(fd);
}

// What a BBS terminal draws as a glyph a UTF-8 terminal would drop (or, for
// SO, take as a switch of its character set): such a caller gets the glyph.
TEST_F(FdLinkTest, Utf8CallerGetsTheGlyphsOfControlBytes) {
  SocketLink s({.utf8 = true});
  s.link->send(std::string("A\x1E\x10\x7F\x0E\x03\x1b[0m\r\n\t\a\b\f\0B", 18));
  s.link->flush();
  const std::string expected = std::string("A▲►⌂♫♥\x1b[0m\r\n\t\a\b\f\0B", 28);
  EXPECT_EQ(read_exactly(s.peer(), expected.size()), expected);
}

TEST_F(FdLinkTest, Utf8CallerGetsAndSendsUnicode) {
  SocketLink s({.telnet = true, .utf8 = true});
  read_exactly(s.peer(), kOpening.size());
  s.link->send("\xC4\xB3\x84 A\x1b[0m");
  s.link->flush();
  std::string expected = "─│ä A\x1b[0m";
  EXPECT_EQ(read_exactly(s.peer(), expected.size()), expected);
  write_fd(s.peer(), "\xC3");  // ä split across reads
  EXPECT_EQ(collect(*s.link), "");
  write_fd(s.peer(), "\xA4\xE2\x94\x80\r\n");
  EXPECT_EQ(collect(*s.link), "\x84\xC4\r");
  write_fd(s.peer(), "€?😀x");  // no '?' for what the PC set lacks: it would be a key
  EXPECT_EQ(collect(*s.link), "?x");
}

// With the character set left to the terminal type, the line asks for it
// when it opens and speaks UTF-8 only to xterm-like terminals.
TEST_F(FdLinkTest, TerminalTypeChoosesTheCharacterSet) {
  const std::string kIac(1, '\xFF');
  const std::string sb_is = kIac + "\xFA\x18" + std::string(1, '\0');
  const std::string se = kIac + "\xF0";
  struct Case {
    std::string answer;
    bool utf8;
    const char* note;
  } cases[] = {
      {cmd(tn::kWill, 24) + sb_is + "xterm-256color" + se, true,
       "Telnet terminal type XTERM-256COLOR: UTF-8"},
      {cmd(tn::kWill, 24) + sb_is + "ANSI" + se, false, "Telnet terminal type ANSI: CP437"},
      {cmd(tn::kWont, 24), false, "Telnet terminal type not given: CP437"},
      {"", false, "Telnet terminal type not given: CP437"},  // a client that never answers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    write_fd(fds[1], c.answer + "\xC3\xA4");  // ä typed at once
    {
      FdLink link(fds[0], fds[0],
                  {.telnet = true, .charset_by_terminal_type = true, .terminal_type_wait_ms = 300});
      ASSERT_TRUE(link.open());
      EXPECT_EQ(link.opening_note(), c.note);
      std::string expected_ask = kOpening + cmd(tn::kDo, 24) + kIac + "\xFA\x18\x01" + se;
      EXPECT_EQ(read_exactly(fds[1], expected_ask.size()), expected_ask);
      link.send("\xC4");
      link.flush();
      EXPECT_EQ(read_exactly(fds[1], c.utf8 ? 3 : 1), c.utf8 ? "─" : "\xC4");
      EXPECT_EQ(collect(link), c.utf8 ? "\x84" : "\xC3\xA4");
    }
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

// A hang-up signal while the door waits for the terminal type ends the wait
// at once, whichever thread the signal lands on: the BBS is ending the call.
TEST_F(FdLinkTest, ASignalEndsTheTerminalTypeWait) {
  ASSERT_TRUE(platform::install_signal_handlers());
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::thread bbs([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(getpid(), SIGTERM);
  });
  {
    // An hour: a wait the signal did not end outlasts the test runner's limit.
    FdLink link(
        fds[0], fds[0],
        {.telnet = true, .charset_by_terminal_type = true, .terminal_type_wait_ms = 3600000});
    link.open();
    EXPECT_EQ(link.opening_note(), "Telnet terminal type not given: CP437");
  }
  bbs.join();
  EXPECT_EQ(platform::take_hangup_signal(), SIGTERM);
  platform::drain_signal_wake();
  ::close(fds[0]);
  ::close(fds[1]);
}

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST_F(FdLinkTest, TerminalIsRawWhileOpenAndRestoredExactly) {
  Pty pty;
  termios before{};
  tcgetattr(pty.slave, &before);
  {
    FdLink link(pty.slave, pty.slave);
    ASSERT_TRUE(link.open());
    termios t{};
    tcgetattr(pty.slave, &t);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    write_fd(pty.master, "\r\x03\x1a\xFF");
    std::string got;
    for (int i = 0; i < 100 && got.size() < 4; ++i) {
      pollfd p{link.poll_fd(), POLLIN, 0};
      ::poll(&p, 1, 50);
      got += collect(link);
    }
    EXPECT_EQ(got, "\r\x03\x1a\xFF");  // 8-bit clean, no signals, no CR translation
    link.send("\n");
    link.flush();
    EXPECT_EQ(read_exactly(pty.master, 1), "\n");  // no output processing
    link.close();
    tcgetattr(pty.slave, &t);
    EXPECT_TRUE(same_settings(t, before));
    ASSERT_TRUE(link.open());
  }  // the destructor puts it back too
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_TRUE(same_settings(after, before));
}

}  // namespace FILE_LOCAL
}  // namespace

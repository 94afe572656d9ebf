/*
 * Opens a TtyLink on the slave end of a pseudo-terminal by its path and plays the modem at the
 * master end. The tests follow the link from open, which switches the line to raw eight-bit mode,
 * through sending and receiving to close, and look at how carrier is lost when the line hangs up
 * or DTR is lowered.
 */
#include "platform/linux/tty_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "support/pty.h"

namespace {
namespace FILE_LOCAL {

using platform::TtyLink;

// The link opens the slave by its path; the test is the modem.
using support::Pty;
using support::read_exactly;

std::string receive_from(TtyLink& link, size_t n) {
  std::string got;
  // Each round takes one byte or waits up to 50 ms, so 100 rounds bound both the wait and the
  // length that can be asked for.
  for (int i = 0; i < 100 && got.size() < n; ++i) {
    if (!link.byte_waiting()) {
      pollfd p{link.poll_fd(), POLLIN, 0};
      ::poll(&p, 1, 50);
      continue;
    }
    got.push_back(static_cast<char>(link.receive()));
  }
  return got;
}

TEST(TtyLink, OpenFailsOnWhatIsNotASerialLine) {
  TtyLink missing("/dev/no-such-serial-port");
  EXPECT_FALSE(missing.open());
  EXPECT_FALSE(missing.carrier());
  EXPECT_EQ(missing.poll_fd(), -1);
  // This path opens but is no terminal, a different failure from the missing device above.
  TtyLink not_a_tty("/dev/null");
  EXPECT_FALSE(not_a_tty.open());
}

TEST(TtyLink, RawEightBitLineWhileOpenAndTheSettingsBackAfter) {
  Pty pty;
  termios before = pty.settings();
  TtyLink link(pty.path, 19200);
  ASSERT_TRUE(link.open());
  termios t = pty.settings();
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & CLOCAL, 0u);  // carrier detect counts
  EXPECT_EQ(t.c_cflag & HUPCL, 0u);   // closing does not hang up
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
  EXPECT_EQ(link.line_bytes_per_second(), 0u) << "a pseudo-terminal's speed means nothing";
  EXPECT_TRUE(link.carrier());

  link.send("AT\r\n\xFF");
  link.flush();
  EXPECT_EQ(read_exactly(pty.master, 5), "AT\r\n\xFF");
  EXPECT_TRUE(link.drain(1000));
  // CR, Ctrl-C, XOFF and a byte with the high bit set are the ones a line not in raw mode could
  // translate, act on or strip.
  ASSERT_EQ(::write(pty.master, "\r\x03\x13\x80", 4), 4);
  EXPECT_EQ(receive_from(link, 4), "\r\x03\x13\x80");

  link.close();
  termios after = pty.settings();
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  // HUPCL is the one setting not put back: it stays off, so that closing the line does not drop
  // the call.
  EXPECT_EQ(after.c_cflag, before.c_cflag & ~static_cast<tcflag_t>(HUPCL));
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

TEST(TtyLink, HangUpOfTheLineLosesTheCarrier) {
  Pty pty;
  TtyLink link(pty.path);
  ASSERT_TRUE(link.open());
  EXPECT_TRUE(link.carrier());
  ::close(pty.master);
  pty.master = -1;
  EXPECT_FALSE(link.carrier());
  // Asked again, because a lost carrier must stay lost.
  EXPECT_FALSE(link.carrier());
  EXPECT_EQ(link.poll_fd(), -1);
}

TEST(TtyLink, LoweringDtrEndsTheCallAtOnce) {
  Pty pty;
  TtyLink link(pty.path);
  ASSERT_TRUE(link.open());
  link.send("bye");
  link.set_dtr(false);
  EXPECT_FALSE(link.carrier());
  // Lowering DTR leaves no output pending, even though "bye" was sent just before without a flush.
  EXPECT_TRUE(link.output_empty());
  link.set_break(true);  // harmless on a line without a UART
  link.set_break(false);
}

}  // namespace FILE_LOCAL
}  // namespace

/*
 * Uses a pseudo-terminal as the sysop's screen and keyboard: the test types and reads at the
 * master end while TerminalKeyboard or TerminalView works on the slave. The keyboard tests follow
 * bytes through decoding into PC key codes and shift state. Both classes change the terminal while
 * in use, so the tests compare it before, during a suspend and after destruction.
 */
#include "platform/linux/terminal_keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/linux/terminal_view.h"
#include "platform/text_screen.h"
#include "support/pty.h"

namespace {
namespace FILE_LOCAL {

using platform::TerminalKeyboard;

using support::Pty;

// Compares field by field, since a memcmp of the whole struct would also compare padding and the
// separate speed fields.
bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Waits (boundedly) for the pty to pass the typed bytes on, then reads keys.
std::string read_keys(TerminalKeyboard& kb, size_t n) {
  // At most 200 rounds of 5 ms, about a second. A missing key gives a short string and a failed
  // comparison, not a hang.
  std::string got;
  for (int i = 0; i < 200 && got.size() < n; ++i) {
    if (kb.key_pressed())
      got.push_back(static_cast<char>(kb.read_key()));
    else
      usleep(5000);
  }
  return got;
}

TEST(TerminalKeyboard, RawWhileInUseAndRestoredExactlyOnSuspendAndAtTheEnd) {
  Pty pty;
  termios before = pty.settings();
  {
    // The inner scope makes the destructor run before the last comparison.
    TerminalKeyboard kb(pty.slave);
    EXPECT_TRUE(kb.raw());
    EXPECT_EQ(pty.settings().c_lflag & (ECHO | ICANON | ISIG), 0u);
    kb.suspend();
    EXPECT_TRUE(same_settings(pty.settings(), before));
    kb.resume();
    EXPECT_EQ(pty.settings().c_lflag & (ECHO | ICANON | ISIG), 0u);
  }
  EXPECT_TRUE(same_settings(pty.settings(), before));
}

TEST(TerminalKeyboard, KeysArriveAsPcCodesWithTheirShiftState) {
  Pty pty;
  TerminalKeyboard kb(pty.slave);
  EXPECT_FALSE(kb.key_pressed());
  // Ctrl-Right, a, ä in UTF-8, Enter and Ctrl-C. The modifier 5 is 1 plus 4 for Ctrl, and ä
  // becomes the single code page 437 byte 0x84.
  pty.type("\x1b[1;5Ca\xC3\xA4\r\x03");
  // An extended key is read as two bytes, a zero and then its scan code, so the expected string
  // needs an explicit length.
  EXPECT_EQ(read_keys(kb, 2), std::string("\0\x74", 2));
  EXPECT_EQ(kb.shift_state(), platform::kShiftCtrl);
  EXPECT_EQ(read_keys(kb, 4), "a\x84\r\x03");  // Ctrl-C is a key, not a signal
  EXPECT_EQ(kb.shift_state(), 0);
}

// Alt-Shift-C, the way to the built-in line chat, in both of xterm's forms.
TEST(TerminalKeyboard, AltShiftCReportsTheShift) {
  Pty pty;
  TerminalKeyboard kb(pty.slave);
  // In the second form the modifier 4 is 1 plus 1 for Shift plus 2 for Alt, and 67 is the letter
  // C.
  for (const char* sequence : {"\x1b"
                               "C",
                               "\x1b[27;4;67~"}) {
    // Skips the ESC so that the trace stays printable.
    SCOPED_TRACE(sequence + 1);
    pty.type(sequence);
    EXPECT_EQ(read_keys(kb, 2), std::string("\0\x2e", 2));
    EXPECT_EQ(kb.shift_state(), platform::kShiftAlt | platform::kShiftLeft);
    // The same key without Shift follows, to show that the shift state belongs to the key just
    // read and does not linger.
    pty.type(
        "\x1b"
        "c");
    EXPECT_EQ(read_keys(kb, 2), std::string("\0\x2e", 2));
    EXPECT_EQ(kb.shift_state(), platform::kShiftAlt);
  }
}

TEST(TerminalKeyboard, LoneEscIsEscAfterAShortWait) {
  Pty pty;
  TerminalKeyboard kb(pty.slave);
  pty.type("\x1b");
  EXPECT_EQ(read_keys(kb, 1), "\x1b");
  EXPECT_FALSE(kb.key_pressed());
}

TEST(TerminalKeyboard, HungUpTerminalGoesQuiet) {
  Pty pty;
  TerminalKeyboard kb(pty.slave);
  EXPECT_EQ(kb.poll_fd(), pty.slave);
  ::close(pty.master);
  // The descriptor is closed already, so pty must not go on holding its number.
  pty.master = -1;
  EXPECT_FALSE(kb.key_pressed());
  EXPECT_EQ(kb.poll_fd(), -1);
  // With the line gone, read_key returns 0 and does not wait for a key.
  EXPECT_EQ(kb.read_key(), 0);
}

// What the view sends to the terminal it draws on.
std::string drain_master(int master) {
  std::string got;
  char buffer[65536];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // 100 ms of silence counts as the end of the output, so an empty result means that nothing was
    // sent in that time.
    if (::poll(&p, 1, 100) <= 0) break;
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

TEST(TerminalView, TakesTheAlternateScreenAndHandsItBack) {
  Pty pty;
  termios before = pty.settings();
  platform::TextScreen screen;
  screen.write("Hi");
  {
    platform::TerminalView view(pty.slave);
    view.render(screen);
    std::string shown = drain_master(pty.master);
    // rfind with position 0 looks at the start alone, which makes it a test for a prefix.
    EXPECT_EQ(shown.rfind(platform::kViewTakeOver, 0), 0u);
    EXPECT_NE(shown.find("Hi"), std::string::npos);
    view.render(screen);
    EXPECT_EQ(drain_master(pty.master), "");  // nothing changed, nothing sent
    view.suspend();
    EXPECT_EQ(drain_master(pty.master), platform::kViewHandBack);
    view.render(screen);
    EXPECT_EQ(drain_master(pty.master), "");  // suspended: hands off
    view.resume();
    view.render(screen);
    shown = drain_master(pty.master);
    EXPECT_EQ(shown.rfind(platform::kViewTakeOver, 0), 0u);
    EXPECT_NE(shown.find("Hi"), std::string::npos);  // everything drawn again
  }
  // The view was active again when destroyed, so the destructor has to send the hand-back itself.
  EXPECT_EQ(drain_master(pty.master), platform::kViewHandBack);
  EXPECT_TRUE(same_settings(pty.settings(), before));
}

}  // namespace FILE_LOCAL
}  // namespace

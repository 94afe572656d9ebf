#include "platform/linux/poll_waiter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/linux/fd_link.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal_keyboard.h"

namespace {
namespace FILE_LOCAL {

// A waiter on a socket link. A wait of -1 that did not wake would hang the
// test, which the test runner's time limit reports.
struct PollFixture {
  int fds[2] = {-1, -1};
  std::unique_ptr<platform::FdLink> link;
  std::unique_ptr<platform::Waiter> waiter = platform::make_poll_waiter();
  PollFixture() {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    link = std::make_unique<platform::FdLink>(fds[0], fds[0]);
    EXPECT_TRUE(link->open());
    waiter->watch(link.get(), nullptr);
  }
  ~PollFixture() {
    link.reset();
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
};

TEST(PollWaiter, WakesWhenTheCallerSendsAndReturnsAtTheTimeOut) {
  PollFixture f;
  f.waiter->wait(5);  // nothing comes: back after the time-out
  EXPECT_FALSE(f.link->byte_waiting());
  ASSERT_EQ(::write(f.fds[1], "k", 1), 1);
  f.waiter->wait(-1);
  EXPECT_TRUE(f.link->byte_waiting());
}

TEST(PollWaiter, WritesPendingOutputBeforeItSleeps) {
  PollFixture f;
  f.link->send("screen");
  f.waiter->wait(0);
  char buffer[16];
  EXPECT_EQ(::read(f.fds[1], buffer, sizeof buffer), 6);
}

// Output the line could not take at once goes out as the line takes it:
// an endless wait comes back once all of it has gone.
TEST(PollWaiter, PushesOutputAsTheLineTakesItAndWakesWhenAllHasGone) {
  PollFixture f;
  int small = 4096;
  ::setsockopt(f.fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  const std::string screen(60000, 'x');  // within the transmit buffer
  f.link->send(screen);
  f.link->flush();
  ASSERT_FALSE(f.link->output_empty());
  std::atomic<size_t> got{0};
  std::thread reader([&] {
    char buffer[1024];
    while (got < screen.size()) {
      ssize_t n = ::read(f.fds[1], buffer, sizeof buffer);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
  });
  f.waiter->wait(-1);
  EXPECT_TRUE(f.link->output_empty());
  reader.join();
  EXPECT_EQ(got, screen.size());
}

TEST(PollWaiter, WakesOnHangUpAndThenNoLongerWatchesTheDeadLine) {
  PollFixture f;
  ::close(f.fds[1]);
  f.fds[1] = -1;
  f.waiter->wait(-1);
  EXPECT_FALSE(f.link->carrier());
  f.waiter->wait(5);  // the lost line no longer wakes it; the time-out does
}

// A line whose carrier is looked at before the caller hangs up: the close
// is then seen only by the read that looks for input.
class LateHangUpLink : public platform::FdLink {
 public:
  using FdLink::FdLink;
  bool carrier() override { return is_open() && !stream().lost(); }
};

TEST(PollWaiter, AHangUpSeenOnlyByTheReadForInputWakesIt) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  LateHangUpLink link(fds[0], fds[0]);
  ASSERT_TRUE(link.open());
  auto waiter = platform::make_poll_waiter();
  waiter->watch(&link, nullptr);
  ::close(fds[1]);
  ASSERT_TRUE(link.carrier());  // the close is not read yet
  waiter->wait(-1);
  EXPECT_FALSE(link.carrier());
  link.close();
  ::close(fds[0]);
}

TEST(PollWaiter, WakesOnTheSysopsKeyboard) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  grantpt(master);
  unlockpt(master);
  int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
  {
    platform::TerminalKeyboard kb(slave);
    auto waiter = platform::make_poll_waiter();
    waiter->watch(nullptr, &kb);
    ASSERT_EQ(::write(master, "q", 1), 1);
    waiter->wait(-1);
    EXPECT_TRUE(kb.key_pressed());
    EXPECT_EQ(kb.read_key(), 'q');
  }
  ::close(slave);
  ::close(master);
}

TEST(PollWaiter, HangUpSignalWakesItAndIsNotedOnce) {
  ASSERT_TRUE(platform::install_signal_handlers());
  ASSERT_TRUE(platform::install_signal_handlers());
  EXPECT_EQ(signal(SIGPIPE, SIG_DFL), SIG_IGN);  // ignored by the install
  auto waiter = platform::make_poll_waiter();
  waiter->watch(nullptr, nullptr);
  EXPECT_FALSE(platform::hangup_signal_pending());
  raise(SIGHUP);
  waiter->wait(-1);
  EXPECT_TRUE(platform::hangup_signal_pending());
  EXPECT_EQ(platform::take_hangup_signal(), SIGHUP);
  EXPECT_FALSE(platform::hangup_signal_pending());
  raise(SIGTERM);
  waiter->wait(-1);
  EXPECT_EQ(platform::take_hangup_signal(), SIGTERM);
}

// A resized sysop's terminal is drawn again at its new size at once: the
// window change wakes the wait, and is no hang-up.
TEST(PollWaiter, AWindowChangeWakesItWithoutAHangUp) {
  ASSERT_TRUE(platform::install_signal_handlers());
  auto waiter = platform::make_poll_waiter();
  waiter->watch(nullptr, nullptr);
  // Only a hang guard: a wait the signal did not cut short runs it out.
  constexpr auto kGuard = std::chrono::seconds(30);
  const auto start = std::chrono::steady_clock::now();
  raise(SIGWINCH);
  waiter->wait(static_cast<int>(std::chrono::milliseconds(kGuard).count()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, kGuard)
      << "the window change did not wake the wait";
  EXPECT_FALSE(platform::hangup_signal_pending());
}

}  // namespace FILE_LOCAL
}  // namespace

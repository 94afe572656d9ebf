#include "platform/linux/console_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <thread>

#include "fakes/fake_clock.h"
#include "fakes/fake_devices.h"
#include "platform/linux/console_mux.h"
#include "platform/linux/poll_waiter.h"
#include "platform/linux/terminal_view.h"
#include "platform/text_screen.h"
#include "support/temp_dir.h"
#include "support/vterm_screen.h"

namespace {
namespace FILE_LOCAL {

using platform::ConsoleSocket;

// Returns a blocking descriptor that the caller must close, or -1. The connect succeeds once the
// listener's queue has room, so success doesn't mean the door has taken the connection yet.
int connect_to(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The address starts zeroed and the last byte is left alone, so the path stays terminated; a
  // longer one is cut.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A sysop terminal on the socket: what it was sent, drawn by libvterm.
struct Watcher {
  // A failed connect isn't reported here, it just leaves fd at -1. Rows and columns size the
  // emulation alone: the door learns them if a test types the answer itself.
  explicit Watcher(const std::string& path, int rows = 25, int columns = 80)
      : fd(connect_to(path)), term(rows, columns) {}
  // Tests that close fd early set it to -1, or this would close the number a second time, perhaps
  // after it was given to another file.
  ~Watcher() {
    if (fd >= 0) ::close(fd);
  }
  // Everything the door has sent so far (it writes before it returns).
  size_t take() {
    size_t total = 0;
    char buf[65536];
    for (;;) {
      ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      // Zero is the end of the stream and marks the watcher closed for good; -1 usually means the
      // buffer is empty for now and leaves the mark as it was.
      if (n <= 0) {
        closed = closed || n == 0;
        return total;
      }
      term.feed_utf8(std::string_view(buf, static_cast<size_t>(n)));
      raw.append(buf, static_cast<size_t>(n));
      total += static_cast<size_t>(n);
    }
  }
  void type(std::string_view bytes) const {
    // A failed assertion returns from this function only; the calling test carries on.
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int fd;
  bool closed = false;
  support::CallerTerminal term;
  std::string raw;  // every byte it was sent
};

// Member order matters: path, now and error must exist before socket, whose initialiser uses them,
// and the socket is destroyed before the directory it lies in. The clock lambda holds this, so a
// fixture must stay where it was built.
struct SocketFixture {
  support::TempDir dir;
  std::string path = (dir.path() / "node.sock").string();
  uint64_t now = 1000;
  std::string error;
  std::shared_ptr<ConsoleSocket> socket =
      platform::open_console_socket(path, error, [this] { return now; });
  platform::TextScreen screen;

  // Polls until nothing is left, which also makes the socket read its watchers. An extended key
  // comes out as two bytes, zero and then the scan code, so the result may contain NULs.
  std::string keys() {
    std::string out;
    while (socket->key_pressed()) out.push_back(static_cast<char>(socket->read_key()));
    return out;
  }
};

// A screen full of text in changing colours, different for every n.
void paint(platform::TextScreen& screen, int n) {
  // Row 1, column 1, n 0 gives 'C' in attribute 2. The next n moves each letter and each colour on
  // by one, so no cell stays the same between two successive pictures. Colours run from 1 to 15,
  // never 0.
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      screen.put(col, row,
                 {static_cast<uint8_t>('A' + (row + col + n) % 26),
                  static_cast<uint8_t>(1 + (col + n) % 15)});
}

TEST(ConsoleSocket, AWatcherGetsTheWholePictureOnConnectThenOnlyWhatChanged) {
  SocketFixture f;
  ASSERT_TRUE(f.socket) << f.error;
  f.screen.attribute = 0x1E;
  f.screen.write("Joe Caller on line 2 \xB3 \xC4\xC4 menu");
  f.screen.put(1, 25, {'S', 0x70});
  // Rendered with nobody attached: the watcher that joins next must still get this picture, though
  // the screen doesn't change in between.
  f.socket->render(f.screen);
  Watcher a(f.path);
  f.socket->render(f.screen);
  a.take();
  EXPECT_EQ(support::screen_differences(a.term, f.screen, 1, 25), "");

  f.screen.put(40, 12, {'X', 0x4F});
  f.socket->render(f.screen);
  EXPECT_LT(a.take(), 64u);  // the one cell, not the picture
  EXPECT_EQ(support::screen_differences(a.term, f.screen, 1, 25), "");

  Watcher b(f.path);  // a second one, mid-way: its own whole picture
  f.socket->render(f.screen);
  b.take();
  EXPECT_EQ(f.socket->connections(), 2u);
  EXPECT_EQ(support::screen_differences(b.term, f.screen, 1, 25), "");
  EXPECT_EQ(a.take(), 0u);  // nothing changed for the first
}

TEST(ConsoleSocket, ASmallWatcherHasTheStatusLineAtItsBottomAndAllGetTheRunsMessagesAtTheEnd) {
  SocketFixture f;
  ASSERT_TRUE(f.socket) << f.error;
  for (int row = 1; row <= 25; ++row) {
    std::string label = "row " + std::to_string(row);
    for (size_t i = 0; i < label.size(); ++i)
      f.screen.put(static_cast<int>(i) + 1, row, {static_cast<uint8_t>(label[i]), 7});
  }
  f.screen.status_line_shown = true;
  for (int line = 1; line <= 2; ++line) {
    std::string label = "status " + std::to_string(line);
    for (size_t i = 0; i < label.size(); ++i)
      f.screen.put_status(static_cast<int>(i) + 1, line, {static_cast<uint8_t>(label[i]), 7});
  }
  Watcher small(f.path, 20, 60), full(f.path);
  f.socket->render(f.screen);
  small.take();
  EXPECT_NE(small.raw.find("\x1b[999;999H\x1b[6n"), std::string::npos);  // asked for its size
  small.type("\x1b[20;60R");                                             // and the answer
  EXPECT_EQ(f.keys(), "");
  small.take();
  // The watcher's row that shows a screen row starts with its label.
  auto shows = [&](int row, int screen_row) {
    return small.term.row_text(row).rfind("row " + std::to_string(screen_row) + " ", 0) == 0;
  };
  for (int row = 1; row <= 18; ++row) EXPECT_TRUE(shows(row, row)) << row;
  EXPECT_EQ(small.term.row_text(19).substr(0, 9), "status 1 ");
  EXPECT_EQ(small.term.row_text(20).substr(0, 9), "status 2 ");
  const std::string note = platform::small_terminal_note(60, 20);
  EXPECT_NE(small.raw.find("\x1b]2;" + note + "\x07"), std::string::npos) << small.raw;

  small.type("\x1b[8;22;70t");  // its window grows a little: told no more
  EXPECT_EQ(f.keys(), "");
  small.take();
  EXPECT_EQ(small.raw.find(note, small.raw.find(note) + 1), std::string::npos);
  full.take();
  EXPECT_EQ(full.raw.find("smaller"), std::string::npos);
  EXPECT_EQ(support::screen_differences(full.term, f.screen, 1, 23), "");
  EXPECT_EQ(full.term.row_text(24).substr(0, 9), "status 1 ");

  // The door's own standard error still gets the message; the watchers get it at the end.
  EXPECT_FALSE(f.socket->keep_message(" \xFE No BBS system detected, halting !\r\n"));
  small.raw.clear();
  full.raw.clear();
  f.socket->close();
  small.take();
  full.take();
  const std::string said =
      std::string(platform::kViewHandBack) + " \u25A0 No BBS system detected, halting !\r\n";
  EXPECT_EQ(full.raw, said);
  EXPECT_EQ(small.raw, said + note + "\r\n");
  EXPECT_TRUE(full.closed);
}

TEST(ConsoleSocket, KeysOfEveryWatcherComeThroughTheKeyTranslation) {
  struct Case {
    const char* sent;
    // Built with an explicit length where the key starts with a zero byte, since a plain literal
    // would end there.
    std::string keys;
  } cases[] = {
      {"q", "q"},
      {"\x1bOP", std::string("\0\x3B", 2)},    // F1
      {"\x1b[15~", std::string("\0\x3F", 2)},  // F5
      {"\x1bh", std::string("\0\x23", 2)},     // Alt-H
      {"\xC3\xA9", "\x82"},                    // UTF-8 text as code page 437
  };
  SocketFixture f;
  ASSERT_TRUE(f.socket) << f.error;
  Watcher a(f.path), b(f.path);
  f.socket->render(f.screen);
  // Keys are drained after every send, so one case can't leak into the next, and both watchers
  // send each sequence to show that either may type.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    a.type(c.sent);
    EXPECT_EQ(f.keys(), c.keys);
    b.type(c.sent);
    EXPECT_EQ(f.keys(), c.keys);
  }
}

TEST(ConsoleSocket, ALoneEscapeWaitsItsMomentAndAnEndInMidSequenceLeavesNoKey) {
  SocketFixture f;
  ASSERT_TRUE(f.socket) << f.error;
  Watcher a(f.path);
  f.socket->render(f.screen);
  a.type("\x1b");
  EXPECT_EQ(f.keys(), "");
  std::vector<platform::WaitFd> fds;
  // The result is how long the caller may sleep, in milliseconds: the pending escape puts a limit
  // on it.
  int due = f.socket->wait_fds(fds);
  EXPECT_GE(due, 0);
  EXPECT_LE(due, ConsoleSocket::kEscapeWaitMs);
  // No further byte has come within the wait, so the escape was no start of a sequence and counts
  // as a key.
  f.now += ConsoleSocket::kEscapeWaitMs;
  EXPECT_EQ(f.keys(), "\x1b");

  // An unfinished sequence followed by the end of the connection: the rest can't come any more.
  a.type("\x1b[1;");
  ::close(a.fd);
  a.fd = -1;
  EXPECT_EQ(f.keys(), "");
  // Gives a leftover escape, had one been kept, time to fall due.
  f.now += 1000;
  EXPECT_EQ(f.keys(), "");
  EXPECT_EQ(f.socket->connections(), 0u);
}

TEST(ConsoleSocket, AWatcherThatOnlyReadsKeepsGettingThePictureUntilItsEndGoes) {
  SocketFixture f;
  ASSERT_TRUE(f.socket) << f.error;
  Watcher a(f.path);
  // After this half-close the door reads end of file but can still write, so end of file alone
  // must not count as the watcher leaving.
  ASSERT_EQ(::shutdown(a.fd, SHUT_WR), 0);  // a read-only viewer
  f.socket->render(f.screen);
  a.take();
  f.screen.put(3, 3, {'R', 7});
  f.socket->render(f.screen);
  EXPECT_EQ(f.keys(), "");
  a.take();
  EXPECT_EQ(a.term.cell(3, 3).ch, 'R');
  EXPECT_EQ(f.socket->connections(), 1u);
  ::close(a.fd);
  a.fd = -1;
  // Polling for keys is enough to notice a full close; no render comes in between.
  EXPECT_EQ(f.keys(), "");
  EXPECT_EQ(f.socket->connections(), 0u);
}

TEST(ConsoleSocket, AFloodOrRandomBytesAreReadInBoundedChunksAndNeverBreakAPair) {
  std::mt19937 random(13);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"10 MB of one key", std::string(10 << 20, 'z')}, {"random bytes", noise}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocketFixture f;
    ASSERT_TRUE(f.socket) << f.error;
    int fd = connect_to(f.path);
    ASSERT_GE(fd, 0);
    std::thread writer([&] {
      std::string_view rest = c.bytes;
      while (!rest.empty()) {
        ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n <= 0) break;
        rest.remove_prefix(static_cast<size_t>(n));
      }
      ::close(fd);
    });
    platform::PollWaiter waiter;
    waiter.watch(nullptr, f.socket.get());
    size_t most = 0;
    bool seen = false;
    while (!seen || f.socket->connections() > 0) {
      waiter.wait(-1);
      seen = seen || f.socket->connections() > 0;
      f.socket->key_pressed();  // one look
      most = std::max(most, f.socket->keys_waiting());
      std::string k;
      while (f.socket->keys_waiting() > 0) k.push_back(static_cast<char>(f.socket->read_key()));
      for (size_t i = 0; i < k.size(); ++i)
        if (k[i] == '\0') {
          ASSERT_LT(++i, k.size()) << "an extended key without its scan code";
        }
    }
    writer.join();
    EXPECT_LE(most, ConsoleSocket::kKeyHold + 2 * ConsoleSocket::kReadChunk);
  }
}

TEST(ConsoleSocket, ASlowWatcherGetsFewerLargerUpdatesAndAStuckOneIsClosedAfter30s) {
  SocketFixture f;
  ASSERT_TRUE(f.socket) << f.error;
  Watcher slow(f.path), stuck(f.path);
  // Slow reads the first picture and then stops; stuck never reads. Both must be kept for now,
  // because the clock stands still throughout the loop.
  constexpr int kPictures = 200;
  size_t one_picture = 0;
  for (int n = 0; n < kPictures; ++n) {
    paint(f.screen, n);
    f.socket->render(f.screen);
    if (n == 0) one_picture = slow.take();
  }
  EXPECT_EQ(f.socket->connections(), 2u);
  // The slow one reads at last: it catches up with the screen as it is now.
  size_t total = one_picture;
  // Each round empties the buffer and renders, which lets the door send what it held back. The
  // loop stops when a read before the render and another after it both bring nothing.
  for (int round = 0; round < 100; ++round) {
    size_t got = slow.take();
    f.socket->render(f.screen);
    total += got;
    if (got == 0 && slow.take() == 0) break;
  }
  EXPECT_EQ(support::screen_differences(slow.term, f.screen, 1, 25), "");
  // A quarter of 200 pictures is 50: a door that queued every picture would send about four times
  // that, so passing means it skipped states in between.
  EXPECT_LT(total, one_picture * kPictures / 4);

  // Pins the limit to the millisecond: one short of kStuckMs both stay, at kStuckMs the one that
  // never read goes. Slow has caught up, so the same passage of time doesn't count against it.
  f.now += ConsoleSocket::kStuckMs - 1;
  f.socket->render(f.screen);
  EXPECT_EQ(f.socket->connections(), 2u);
  f.now += 1;
  f.socket->render(f.screen);
  EXPECT_EQ(f.socket->connections(), 1u);  // the one that never read
  slow.take();
  EXPECT_FALSE(slow.closed);
}

TEST(ConsoleSocket, WhatIsAtThePathAlreadyDecidesWhetherItIsUsed) {
  support::TempDir dir;
  auto file = [&](const char* name) { return (dir.path() / name).string(); };
  std::ofstream(file("plain")) << "sysop's notes";
  std::filesystem::create_directory(file("dir"));
  // A socket nobody listens on any more, as a killed door leaves it.
  {
    // bind creates the file and close doesn't remove it, which leaves a stale socket behind.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, file("stale").c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  std::string error;
  auto live = platform::open_console_socket(file("live"), error);
  ASSERT_TRUE(live) << error;
  std::filesystem::create_directory(file("open"));
  std::filesystem::permissions(file("open"), std::filesystem::perms::all);

  struct Case {
    // The path of 120 x's can't fit: a Linux socket address has room for 108 bytes.
    std::string path;
    bool used;
  } cases[] = {
      {file("plain"), false},
      {file("dir"), false},
      {file("live"), false},
      {file("stale"), true},
      {file("open") + "/node.sock", true},  // a world-writable directory
      {file("missing-dir") + "/node.sock", false},
      {file(std::string(120, 'x').c_str()), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    error.clear();
    auto s = platform::open_console_socket(c.path, error);
    EXPECT_EQ(s != nullptr, c.used) << error;
    if (!c.used) {
      EXPECT_NE(error, "");
      continue;
    }
    struct stat st {};
    // lstat doesn't follow links, so it is the entry at the path itself that must be a socket.
    ASSERT_EQ(::lstat(c.path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Connecting needs write permission on the socket file, so 0600 keeps other ordinary users out
    // even in the world-writable directory.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
    s.reset();
    EXPECT_FALSE(std::filesystem::exists(c.path));  // gone at the end
  }
  // The refused attempt must have left the file and its contents alone.
  std::ifstream in(file("plain"));
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "sysop's notes");
  EXPECT_TRUE(std::filesystem::is_directory(file("dir")));
  // The live one still listens, and is only removed by its owner.
  int fd = connect_to(file("live"));
  EXPECT_GE(fd, 0);
  ::close(fd);
  live.reset();
  EXPECT_FALSE(std::filesystem::exists(file("live")));
}

TEST(ConsoleSocket, AListenerThatTakesNobodyIsNotWaitedFor) {
  support::TempDir dir;
  const std::string path = (dir.path() / "busy.sock").string();
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  // Each descriptor is stored before its connect, so the one that fails is closed below too.
  std::vector<int> queued;  // its backlog full: one more connect would wait
  for (int i = 0; i < 16; ++i) {
    // Non-blocking, so that a full queue shows as EAGAIN instead of hanging the loop.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    queued.push_back(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) break;
  }
  // Checks errno from the last connect; a call placed in between could overwrite it.
  ASSERT_EQ(errno, EAGAIN);
  std::string error;
  // An attempt that waited for room in the queue would hang here, since nobody ever accepts.
  EXPECT_FALSE(platform::open_console_socket(path, error));
  EXPECT_NE(error.find("another program listens"), std::string::npos) << error;
  for (int fd : queued) ::close(fd);
  ::close(listener);
}

TEST(ConsoleSocket, AFileThatTookTheSocketsPlaceIsNotRemoved) {
  SocketFixture f;
  ASSERT_TRUE(f.socket) << f.error;
  // The socket goes on listening without a name, and its old path now belongs to someone else's
  // file.
  std::filesystem::remove(f.path);
  std::ofstream(f.path) << "not ours";
  f.socket.reset();
  EXPECT_TRUE(std::filesystem::exists(f.path));
}

TEST(ConsoleSocket, AnotherUserIsClosedAtOnceAndTypesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  SocketFixture f;
  ASSERT_TRUE(f.socket) << f.error;
  // Opened up on purpose: the peer check alone has to keep the stranger out.
  ASSERT_EQ(::chmod(f.path.c_str(), 0666), 0);
  // Search permission on the directory is enough for the other user to reach the socket by its
  // name.
  ASSERT_EQ(::chmod(f.dir.path().c_str(), 0711), 0);
  pid_t pid = fork();
  // The child leaves through _exit in every branch, so the fixture's destructors don't run there
  // and take the socket file away from the parent. The codes 3, 4 and 5 tell which step failed.
  if (pid == 0) {
    // The group goes first: once the user is no longer root it can't be changed.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    int fd = connect_to(f.path);
    if (fd < 0) _exit(4);
    // The door may have closed already; without MSG_NOSIGNAL the child would die of SIGPIPE, so
    // the outcome is ignored.
    ssize_t ignored = ::send(fd, "\x1bh", 2, MSG_NOSIGNAL);
    (void)ignored;
    pollfd p{fd, POLLIN, 0};
    char c;
    // Closed by the door (end of file, or reset for the unread key): not a byte of the picture.
    _exit(::poll(&p, 1, 10000) == 1 && ::read(fd, &c, 1) <= 0 ? 0 : 5);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  platform::PollWaiter waiter;
  waiter.watch(nullptr, f.socket.get());
  std::string keys;
  // The parent must keep serving the socket while the child waits to be closed, so it only looks
  // for the child's end, and sleeps at most 100 ms at a time.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    waiter.wait(100);
    f.socket->render(f.screen);
    keys += f.keys();
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(keys, "");
  EXPECT_EQ(f.socket->connections(), 0u);
}

TEST(ConsoleSocket, AnotherUsersSocketInAnOpenDirectoryIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
  support::TempDir dir;
  const std::string open_dir = (dir.path() / "tmp").string();
  std::filesystem::create_directory(open_dir);
  ASSERT_EQ(::chmod(open_dir.c_str(), 01777), 0);  // as /tmp is
  const std::string path = open_dir + "/node.sock";
  {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);  // nobody listens: stale, but not ours
  }
  // Giving a file away takes root, hence the skip above. lchown acts on the entry itself.
  ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
  std::string error;
  EXPECT_FALSE(platform::open_console_socket(path, error));
  EXPECT_NE(error.find("not a socket of this user"), std::string::npos) << error;
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  // Same entry, same owner: the stale socket was neither removed nor replaced.
  EXPECT_EQ(st.st_uid, 65534u);
}

TEST(ConsoleSocket, TheWaiterWakesForANewcomerAndForItsKeys) {
  SocketFixture f;
  ASSERT_TRUE(f.socket) << f.error;
  platform::PollWaiter waiter;
  waiter.watch(nullptr, f.socket.get());
  Watcher a(f.path);
  waiter.wait(-1);  // a wait that did not wake would hang the test
  f.socket->render(f.screen);
  EXPECT_EQ(f.socket->connections(), 1u);
  a.type("k");
  waiter.wait(-1);
  EXPECT_EQ(f.keys(), "k");

  // Keys that a render read off the socket are owed at once: no sleep.
  a.type("j");
  std::vector<platform::WaitFd> fds;
  // Until the key has been read, a caller must not be told to skip its sleep, so the result
  // differs from 0 on each round.
  while (f.socket->keys_waiting() == 0) {
    EXPECT_NE(f.socket->wait_fds(fds), 0);
    waiter.wait(-1);
    f.socket->render(f.screen);
  }
  fds.clear();
  // The key now sits in the socket object's own queue where poll can't see it; a wait of 0 is what
  // keeps the caller from sleeping on it.
  EXPECT_EQ(f.socket->wait_fds(fds), 0);
  EXPECT_EQ(f.keys(), "j");
  fds.clear();
  // With the queue empty and nothing half-read there is no deadline, which is -1.
  EXPECT_EQ(f.socket->wait_fds(fds), -1);
}

// A paste is never cut short: every key waits, in order, however many come
// at once. The door gets them in batches, each ended by a wait, so that
// between two batches the caller's keys have their turn; an extended key is
// never split by the end of a batch.
TEST(ConsoleSocket, PastedKeysAllComeInOrderInBatchesBetweenWaits) {
  SocketFixture f;
  ASSERT_TRUE(f.socket) << f.error;
  platform::PollWaiter waiter;
  waiter.watch(nullptr, f.socket.get());
  Watcher a(f.path);
  f.socket->render(f.screen);
  std::string paste;
  for (int i = 0; i < 3000; ++i)
    paste +=
        i % 100 == 99 ? std::string("\x1bOP") : std::string(1, static_cast<char>('a' + i % 26));
  std::thread typist([&] { a.type(paste); });
  std::string keys;
  size_t expected = 0;
  for (char c : paste) expected += c == '\x1b' ? 2 : (c == 'O' || c == 'P') ? 0 : 1;
  size_t largest_batch = 0;
  for (int round = 0; keys.size() < expected && round < 100000; ++round) {
    waiter.wait(50);
    size_t batch = 0;
    while (f.socket->key_pressed()) {
      const uint8_t k = f.socket->read_key();
      keys.push_back(static_cast<char>(k));
      if (k == 0) keys.push_back(static_cast<char>(f.socket->read_key()));
      ++batch;
    }
    largest_batch = std::max(largest_batch, batch);
  }
  typist.join();
  std::string wanted;
  for (int i = 0; i < 3000; ++i)
    wanted +=
        i % 100 == 99 ? std::string("\0\x3B", 2) : std::string(1, static_cast<char>('a' + i % 26));
  EXPECT_EQ(keys, wanted);
  EXPECT_EQ(largest_batch, ConsoleSocket::kKeyBatch);
}

// Keys the door was told of and leaves waiting (its own buffer is full, or
// it is not reading now) do not keep every wait awake; new ones do.
TEST(ConsoleSocket, KeysLeftWaitingDoNotKeepTheWaitsAwake) {
  SocketFixture f;
  ASSERT_TRUE(f.socket) << f.error;
  Watcher a(f.path);
  f.socket->render(f.screen);
  a.type("abc");
  std::vector<platform::WaitFd> fds;
  while (f.socket->keys_waiting() == 0) f.socket->render(f.screen);
  EXPECT_EQ(f.socket->wait_fds(fds), 0);  // not told yet
  EXPECT_TRUE(f.socket->key_pressed());
  fds.clear();
  EXPECT_EQ(f.socket->wait_fds(fds), -1);
  a.type("d");
  while (f.socket->keys_waiting() < 4) f.socket->render(f.screen);
  fds.clear();
  EXPECT_EQ(f.socket->wait_fds(fds), 0);
  EXPECT_EQ(f.keys(), "abcd");
}

// At most kMaxWatchers watch at once: the next is told so and closed, and
// one that leaves makes room again.
TEST(ConsoleSocket, ANinthWatcherIsToldThereIsNoRoomAndClosed) {
  SocketFixture f;
  ASSERT_TRUE(f.socket) << f.error;
  std::vector<std::unique_ptr<Watcher>> watchers;
  for (size_t i = 0; i < ConsoleSocket::kMaxWatchers; ++i) {
    watchers.push_back(std::make_unique<Watcher>(f.path));
    f.socket->render(f.screen);
  }
  EXPECT_EQ(f.socket->connections(), ConsoleSocket::kMaxWatchers);
  Watcher ninth(f.path);
  f.socket->render(f.screen);
  EXPECT_EQ(f.socket->connections(), ConsoleSocket::kMaxWatchers);
  ninth.take();
  EXPECT_TRUE(ninth.closed);
  EXPECT_EQ(ninth.raw, ConsoleSocket::kNoMoreWatchers);
  watchers.pop_back();
  f.socket->render(f.screen);
  Watcher again(f.path);
  f.socket->render(f.screen);
  f.socket->render(f.screen);
  EXPECT_EQ(f.socket->connections(), ConsoleSocket::kMaxWatchers);
  again.take();
  EXPECT_FALSE(again.closed);
}

// The second keyboard has a key ready all the while: a join that chose afresh for each byte could
// put 'y' between the zero and its scan code.
TEST(MultiKeyboard, BothBytesOfAnExtendedKeyComeFromTheKeyboardThatSentIt) {
  fakes::FakeClock clock;
  auto a = std::make_shared<fakes::FakeKeyboard>(clock);
  auto b = std::make_shared<fakes::FakeKeyboard>(clock);
  a->type(std::string("\0\x3B", 2));
  b->type("y");
  auto both = platform::join_keyboards(a, b);
  std::string keys;
  while (both->key_pressed()) keys.push_back(static_cast<char>(both->read_key()));
  // The hex escape ends before 'y', which is no hex digit, so this is three bytes.
  EXPECT_EQ(keys, std::string("\0\x3By", 3));
}

// Everything until the socket closes (bounded, so a fault cannot hang the test).
std::string read_to_close(int fd, ConsoleSocket& socket, const platform::TextScreen& screen) {
  std::string out;
  for (int i = 0; i < 200; ++i) {
    socket.render(screen);
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0) return out;
    if (n > 0) out.append(buf, static_cast<size_t>(n));
    if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return out + "(not closed)";
}

// A connection whose first bytes ask for the status gets that line and the
// close, not the picture; one that began as a watcher still gets the line
// last, on a line of its own; an S typed first is only a key.
TEST(ConsoleSocket, AStatusRequestSentFirstIsAnsweredWithOneLineAndTheClose) {
  SocketFixture f;
  ASSERT_TRUE(f.socket) << f.error;
  size_t asked_for = 99;
  f.socket->set_status_source([&](size_t watchers) {
    asked_for = watchers;
    return std::string("{\"node\":3}");
  });
  f.screen.write("the menu");
  f.socket->render(f.screen);
  Watcher watching(f.path);
  f.socket->render(f.screen);
  watching.take();

  int early = connect_to(f.path);
  ASSERT_EQ(::write(early, "STATUS\n", 7), 7);
  EXPECT_EQ(read_to_close(early, *f.socket, f.screen), "{\"node\":3}\n");
  EXPECT_EQ(asked_for, 1u);  // the one watching; the asker is none
  ::close(early);

  Watcher late(f.path);
  f.socket->render(f.screen);  // its picture goes out before it asks
  late.type("STATUS\n");
  const std::string said = read_to_close(late.fd, *f.socket, f.screen);
  EXPECT_NE(said.find("the menu"), std::string::npos);
  EXPECT_EQ(said.substr(said.size() - 13), "\r\n{\"node\":3}\n");
  EXPECT_EQ(f.keys(), "");

  watching.type("S");
  f.socket->render(f.screen);
  EXPECT_EQ(f.keys(), "S");
  watching.type("STATUS\n");  // not its first bytes: keys like any others
  f.socket->render(f.screen);
  EXPECT_EQ(f.keys(), "STATUS\n");
  EXPECT_EQ(f.socket->watchers(), 1u);
}

// What a watcher's window says of its size, however many digits it sends:
// never more than a terminal's size holds, and never a number that wraps.
TEST(ConsoleSocketSizeReport, ReadsRowsAndColumnsWithinBounds) {
  struct Case {
    std::string text;
    size_t length;
    int rows, columns;
  } cases[] = {
      {"\x1b[8;30;100t", 11, 30, 100},
      {"\x1b[8;30;100tls\r", 11, 30, 100},                       // what follows is typed
      {"\x1b[8;65560;80t", 13, platform::kMaxReportedSide, 80},  // not 24 rows
      {"\x1b[8;99;999999t", 14, 99, platform::kMaxReportedSide},
      {"\x1b[8;" + std::string(40, '9') + ";80t", 0, 0, 0},  // longer than any report
      {"\x1b[8;" + std::string(11, '9') + "t", 0, 0, 0},
      {"\x1b[8;0;80t", 0, 0, 0},
      {"\x1b[8;24t", 0, 0, 0},
      {"\x1b[8;24;80", 0, 0, 0},  // unfinished
      {"\x1b[6;24;80t", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int rows = -1, columns = -1;
    const size_t length = platform::size_report(c.text, rows, columns);
    EXPECT_EQ(length, c.length);
    if (c.length == 0) continue;
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(columns, c.columns);
  }
}

}  // namespace FILE_LOCAL
}  // namespace

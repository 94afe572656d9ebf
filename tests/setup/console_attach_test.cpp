#include "console_attach.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <vector>

#include "commands.h"
#include "platform/linux/terminal_view.h"
#include "support/pty.h"
#include "support/temp_dir.h"

namespace {
namespace FILE_LOCAL {

// What stands in for the door: a listener at the path and the one it accepts.
struct FakeDoor {
  support::TempDir dir;
  std::string path = (dir.path() / "console.sock").string();
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int peer = -1;
  FakeDoor() {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(listen(listener, 1), 0);
  }
  ~FakeDoor() {
    if (peer >= 0) close(peer);
    close(listener);
  }
  void accept_one() { peer = accept(listener, nullptr, nullptr); }
  void send(std::string_view bytes) const {
    ASSERT_EQ(write(peer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the sysop's end sent until it closed.
  std::string received_until_closed() const {
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(peer, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    return out;
  }
};

// attach_console at path on pipes of its own, in a thread: the test types
// into in[1] and reads the sysop's terminal from out[0]; err has its words.
struct Relay {
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  std::ostringstream err;
  std::future<int> code;
  Relay(const std::string& path, bool follow) {
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    code = std::async(std::launch::async, [this, path, follow] {
      return setup::attach_console(path, in[0], out[1], err, follow);
    });
  }
  ~Relay() {
    if (code.valid()) {  // a test that stopped early: Ctrl-] ends it
      type("\x1d");
      code.wait();
    }
    for (int fd : {in[0], in[1], out[0], out[1]})
      if (fd >= 0) close(fd);
  }
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;
  void type(std::string_view keys) const {
    EXPECT_EQ(write(in[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Its exit code once it ends by itself; a failure (and Ctrl-] to end it)
  // when it has not within a few seconds.
  int ends_by_itself(const char* still) {
    if (code.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << still;
      type("\x1d");
    }
    return code.get();
  }
};

TEST(ConsoleAttach, SaysSoWhenNothingListens) {
  support::TempDir dir;
  std::ostringstream err;
  std::string path = (dir.path() / "none.sock").string();
  EXPECT_EQ(setup::attach_console(path, 0, 1, err), setup::kExitFailed);
  EXPECT_NE(err.str().find("nothing listens at " + path), std::string::npos) << err.str();

  // A door busy elsewhere with its queue full: said at once, not waited for.
  FakeDoor busy;
  ASSERT_EQ(listen(busy.listener, 0), 0);
  std::vector<int> queued;
  for (int i = 0; i < 16; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    queued.push_back(fd);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, busy.path.c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) break;
  }
  err.str("");
  EXPECT_EQ(setup::attach_console(busy.path, 0, 1, err), setup::kExitFailed);
  EXPECT_NE(err.str().find("takes no more watchers"), std::string::npos) << err.str();
  for (int fd : queued) close(fd);
}

TEST(ConsoleAttach, RelaysBothWaysUntilCtrlBracketAndPutsTheTerminalBack) {
  FakeDoor door;
  support::Pty pty;
  termios before = pty.settings();
  std::ostringstream err;
  auto relay = std::async(std::launch::async, [&] {
    return setup::attach_console(door.path, pty.slave, pty.slave, err);
  });
  door.accept_one();
  door.send("\x1b[?1049hthe picture");
  EXPECT_NE(support::read_exactly(pty.master, 19).find("the picture"), std::string::npos);
  pty.type("ab\x1bOP");
  pty.type(
      std::string("cd\x1d"
                  "after",
                  8));
  EXPECT_EQ(relay.get(), setup::kExitOk);
  EXPECT_EQ(door.received_until_closed(), "ab\x1bOPcd");  // nothing from Ctrl-] on
  std::string back = platform::kViewHandBack;
  EXPECT_EQ(support::read_exactly(pty.master, back.size()), back);
  termios after = pty.settings();
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
  EXPECT_NE(err.str().find("Ctrl-] detaches"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("Detached"), std::string::npos) << err.str();
}

TEST(ConsoleAttach, EndsWhenTheDoorCloses) {
  FakeDoor door;
  Relay relay(door.path, false);
  door.accept_one();
  // The door gives the main screen back itself, its messages below: not
  // given back twice, which would put the cursor back over them.
  std::string last = "\x1b[?1049hthe picture" + std::string(platform::kViewHandBack) +
                     "No BBS system detected\r\n";
  door.send(last);
  close(door.peer);
  door.peer = -1;
  EXPECT_EQ(relay.code.get(), setup::kExitOk);
  EXPECT_NE(relay.err.str().find("its run has ended"), std::string::npos) << relay.err.str();
  close(relay.out[1]);
  relay.out[1] = -1;
  EXPECT_EQ(support::read_exactly(relay.out[0], last.size() + 1), last);
}

TEST(ConsoleAttach, TellsTheDoorTheTerminalsSizeAndEachChange) {
  FakeDoor door;
  support::Pty pty;
  pty.set_size(20, 60);
  // Only the relay's wait takes the signal: it has to wake for it alone.
  sigset_t winch, saved;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  pthread_sigmask(SIG_BLOCK, &winch, &saved);
  std::ostringstream err;
  auto relay = std::async(std::launch::async, [&] {
    return setup::attach_console(door.path, pty.slave, pty.slave, err);
  });
  door.accept_one();
  EXPECT_EQ(support::read_exactly(door.peer, 10), "\x1b[8;20;60t");
  pty.set_size(30, 100);
  kill(getpid(), SIGWINCH);  // as the window's change sends it
  EXPECT_EQ(support::read_exactly(door.peer, 11), "\x1b[8;30;100t");
  pty.type("k\x1d");
  EXPECT_EQ(relay.get(), setup::kExitOk);
  EXPECT_EQ(door.received_until_closed(), "k");
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

TEST(ConsoleAttach, FollowingStaysForTheDoorsNextRun) {
  FakeDoor door;
  Relay relay(door.path, true);
  door.accept_one();  // the first run ends
  close(door.peer);
  door.accept_one();  // and the next one is attached by itself
  door.send("the next run");
  EXPECT_EQ(support::read_exactly(relay.out[0], 12), "the next run");
  relay.type("\x1d");
  EXPECT_EQ(relay.code.get(), setup::kExitOk);
  const std::string said = relay.err.str();
  EXPECT_NE(said.find("waiting for its next run"), std::string::npos) << said;
  EXPECT_NE(said.find("Detached"), std::string::npos) << said;
}

// A directory that never existed is a mistyped path: an error naming it.
TEST(ConsoleAttach, FollowingIntoAMissingDirectoryFails) {
  support::TempDir tmp;
  const std::string dir = (tmp.path() / "nodir").string();
  const std::string path = dir + "/x.sock";
  std::ostringstream err;
  EXPECT_EQ(setup::attach_console(path, -1, -1, err, true), setup::kExitFailed);
  EXPECT_NE(err.str().find("the directory " + dir + " of " + path + " does not exist"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(err.str().find("Stopped following"), std::string::npos) << err.str();
}

// The node's directory goes when its call does (after Alt-H, a failed quiz,
// the server's end): a follower ends then, and says why once.
TEST(ConsoleAttach, FollowingEndsWhenTheNodesDirectoryIsGone) {
  support::TempDir tmp;
  auto door = std::make_unique<FakeDoor>();
  const std::string node = (tmp.path() / "NODE2").string();
  std::filesystem::create_directories(node);
  const std::string path = node + "/console.sock";
  std::filesystem::rename(door->path, path);
  Relay relay(path, true);
  door->accept_one();
  door.reset();  // the run ends, and then the call
  std::filesystem::remove_all(node);
  EXPECT_EQ(relay.ends_by_itself("still waiting for a run in a deleted directory"), setup::kExitOk);
  const std::string said = relay.err.str();
  const std::string gone = "The directory " + node + " of " + path + " is gone";
  EXPECT_NE(said.find(gone), std::string::npos) << said;
  EXPECT_EQ(said.find(gone), said.rfind(gone)) << said;
}

// A server that shares one directory among its nodes' sockets keeps a marker
// of each call beside its socket: the follower stays through the call's door
// runs and ends, saying why once, when the marker is gone or names another call.
TEST(ConsoleAttach, FollowingEndsWithTheCallItsMarkerStoodFor) {
  struct Case {
    const char* what;
    std::function<void(const std::string& marker)> between_runs;
    const char* said;  // empty: the next run is attached
  };
  const Case cases[] = {
      {"the call goes on", [](const std::string&) {}, ""},
      {"the call is over", [](const std::string& m) { std::filesystem::remove(m); },
       " has ended; stopped following ("},
      {"another call on the node",
       [](const std::string& m) {
         std::ofstream(m + ".new") << "line 2: call 8\n";  // whole at once, as a server writes it
         std::filesystem::rename(m + ".new", m);
       },
       " names another call now)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support::TempDir tmp;
    const std::string path = (tmp.path() / "node2.sock").string();
    const std::string marker = (tmp.path() / "node2.call").string();
    ASSERT_EQ(setup::call_marker_path(path), marker);
    std::ofstream(marker) << "line 2: call 7\n";
    auto door = std::make_unique<FakeDoor>();
    std::filesystem::rename(door->path, path);
    Relay relay(path, true);
    door->accept_one();
    door->send("x");
    EXPECT_EQ(support::read_exactly(relay.out[0], 1), "x");
    door.reset();  // the run ends; its socket goes with the door
    std::filesystem::remove(path);
    c.between_runs(marker);
    if (*c.said == '\0') {
      door = std::make_unique<FakeDoor>();  // the call's next run
      std::filesystem::rename(door->path, path);
      door->accept_one();
      door->send("the next run");
      EXPECT_EQ(support::read_exactly(relay.out[0], 12), "the next run");
      relay.type("\x1d");
      EXPECT_EQ(relay.code.get(), setup::kExitOk);
      const std::string said = relay.err.str();
      EXPECT_NE(said.find("Detached"), std::string::npos) << said;
      EXPECT_EQ(said.find("stopped following"), std::string::npos) << said;
    } else {
      EXPECT_EQ(relay.ends_by_itself("still waiting for a run of a call that is over"),
                setup::kExitOk);
      const std::string said = relay.err.str();
      const std::string ended = "The call at " + path + " has ended; stopped following (" + marker;
      EXPECT_NE(said.find(ended), std::string::npos) << said;
      EXPECT_EQ(said.find(ended), said.rfind(ended)) << said;
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
  }
}

TEST(ConsoleAttach, ACallsMarkerIsItsSocketsNameEndingInCall) {
  const std::pair<const char*, const char*> cases[] = {
      {"/run/bbs/sockets/node2.sock", "/run/bbs/sockets/node2.call"},
      {"/srv/bbs.d/NODE3/console", "/srv/bbs.d/NODE3/console.call"},
      {"/srv/bbs/.sock", "/srv/bbs/.sock.call"},
      {"node4.sock", "node4.call"},
  };
  for (const auto& [socket, marker] : cases) EXPECT_EQ(setup::call_marker_path(socket), marker);
}

}  // namespace FILE_LOCAL
}  // namespace

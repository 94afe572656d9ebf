// The built door on a telnet-style line with no terminal of its own, its
// sysop's console on a Unix socket: watchers come and go mid-call, see what
// the caller sees above the status line, and type the sysop's keys.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "support/door_call.h"
#include "support/pty.h"
#include "support/sauce_art.h"
#include "support/vterm_screen.h"

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;
using support::RaTree;
using Clock = std::chrono::steady_clock;

// Hands what comes on fd to take until done() holds, the peer closes or the
// time is up.
bool read_into(int fd, const std::function<void(std::string_view)>& take,
               const std::function<bool()>& done, int timeout_ms = 10000) {
  auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::string got;
    if (support::read_some(fd, got, 50) < 0) return done();
    if (!got.empty()) take(got);
  }
  return true;
}

struct Watcher {
  explicit Watcher(const std::string& path) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    connected = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Watcher() { drop(); }
  void drop() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  bool read_until(const std::function<bool()>& done) {
    return read_into(
        fd, [this](std::string_view b) { term.feed_utf8(b); }, done);
  }
  bool row_has(int row, const std::string& text) const {
    return term.row_text(row).find(text) != std::string::npos;
  }
  void type(const std::string& bytes) const {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int fd = -1;
  bool connected = false;
  support::CallerTerminal term;
};

class ConsoleSocketCall : public support::DoorCallTest {
 protected:
  void SetUp() override {
    tree.exitinfo().status_line(1);
    screen = "\x1b[2J\x1b[1;33m MAIN MENU \x1b[0;36m\xC4\xC4\xC4\r\n";
    sock = tree.root() + "console.sock";
    env["TAVISEL_CONSOLE_SOCKET"] = sock;
  }

  void start(const std::string& console = "none") {
    DoorCallTest::start({{"TAVISEL_CONSOLE", console}});
  }
  // The caller's side: what it received, drawn by its own terminal.
  bool caller_sees(const std::string& text) {
    return read_into(
        caller,
        [this](std::string_view b) {
          received += b;
          caller_screen.feed(b);
        },
        [&] { return received.find(text) != std::string::npos; });
  }
  // Rows 1-23 of the watcher against the caller's terminal.
  std::string differences(const Watcher& w) const {
    std::string out;
    for (int r = 1; r <= 23; ++r)
      for (int c = 1; c <= 80; ++c)
        if (!support::same_look(w.term.cell(c, r), caller_screen.cell(c, r)) && out.size() < 400)
          out += "row " + std::to_string(r) + " col " + std::to_string(c) + "\n";
    return out;
  }

  std::string sock;
  support::CallerTerminal caller_screen;
};

TEST_F(ConsoleSocketCall, WatchersMidCallSeeTheCallersScreenAboveTheStatusLineAndTurnItsPages) {
  start();
  ASSERT_TRUE(caller_sees("Bravo")) << received;
  Watcher a(sock);
  ASSERT_TRUE(a.connected);
  ASSERT_TRUE(a.read_until([&] { return a.row_has(24, "Joe Caller") && a.row_has(5, "Alpha"); }))
      << a.term.row_text(24);
  EXPECT_EQ(differences(a), "");
  EXPECT_TRUE(a.row_has(24, "[Line: 2]")) << a.term.row_text(24);

  a.type("\x1bOQ");  // F2: the second page
  ASSERT_TRUE(a.read_until([&] { return a.row_has(24, "Voice#"); })) << a.term.row_text(24);
  Watcher b(sock);  // a second one at once: the same picture
  ASSERT_TRUE(b.read_until([&] { return b.row_has(24, "Voice#") && b.row_has(6, "Bravo"); }));
  EXPECT_EQ(differences(b), "");
  b.type("\x1bOP");  // F1 from the other one
  ASSERT_TRUE(a.read_until([&] { return a.row_has(24, "Joe Caller"); })) << a.term.row_text(24);

  // One killed in the middle of its picture: the call goes on.
  {
    Watcher c(sock);
    char half[64];
    ASSERT_GT(read(c.fd, half, sizeof half), 0);
  }
  send("\x1b[B\r");
  EXPECT_EQ(door->wait(), 0);
  expect_hand_off("chose B");
  EXPECT_FALSE(fs::exists(sock));
}

// What a telnet client's terminal gets of the line: the data, without the
// option talk.
std::string telnet_data(std::string_view line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    const auto b = static_cast<uint8_t>(line[i]);
    if (b != 255 || i + 1 >= line.size()) {
      out.push_back(line[i]);
      continue;
    }
    const auto command = static_cast<uint8_t>(line[++i]);
    if (command == 255) {
      out.push_back(line[i]);
    } else if (command >= 251) {
      ++i;  // WILL, WONT, DO, DONT and the option
    } else if (command == 250) {
      while (i + 1 < line.size() &&
             !(static_cast<uint8_t>(line[i]) == 255 && static_cast<uint8_t>(line[i + 1]) == 240))
        ++i;
      ++i;
    }
  }
  return out;
}

// A served call as the demo's server makes it (telnet framing, code page 437
// or UTF-8) with distributed art taller than the screen as its menu and the
// status line shown: watchers of 24, 25 and 27 rows each show the caller's
// picture, the rows around the cursor where theirs are too few.
TEST_F(ConsoleSocketCall, WatchersOfEverySizeShowTheCallersPictureOfTallArt) {
  screen = support::art_as_distributed(support::menu_art(27, false), {"made for this test"});
  for (const char* charset : {"cp437", "utf-8"}) {
    SCOPED_TRACE(charset);
    received.clear();
    DoorCallTest::start(
        {{"TAVISEL_CONSOLE", "none"}, {"TAVISEL_TELNET", "1"}, {"TAVISEL_CHARSET", charset}});
    ASSERT_TRUE(caller_sees("Bravo")) << received;
    read_into(
        caller, [&](std::string_view b) { received += b; }, [] { return false; }, 300);
    for (const int rows : {24, 25, 27}) {
      SCOPED_TRACE(rows);
      Watcher w(sock);
      ASSERT_TRUE(w.connected);
      w.term = support::CallerTerminal(rows, 80);
      w.type("\x1b[" + std::to_string(rows) + ";80R");  // its size, as the door asks
      const int status_row = rows >= 27 ? 26 : rows - 1;
      ASSERT_TRUE(w.read_until([&] { return w.row_has(status_row, "Joe Caller"); }))
          << w.term.row_text(status_row);
      read_into(  // whatever else is on its way
          w.fd, [&](std::string_view b) { w.term.feed_utf8(b); }, [] { return false; }, 300);
      const bool utf8 = std::string(charset) == "utf-8";
      support::CallerTerminal caller(utf8 ? support::Conventions::vt : support::Conventions::bbs);
      if (utf8)
        caller.feed_utf8(telnet_data(received));
      else
        caller.feed(telnet_data(received));
      EXPECT_EQ(support::view_differences(caller, w.term, true), "");
      EXPECT_EQ(received.find("SAUCE"), std::string::npos);
    }
    send("\x1b[B\r");
    EXPECT_EQ(door->wait(), 0);
  }
}

TEST_F(ConsoleSocketCall, AWatcherAndTheLocalConsoleShareTheScreenAndTheKeys) {
  support::Pty pty;
  start(pty.path);
  ASSERT_TRUE(caller_sees("Bravo")) << received;
  support::CallerTerminal local;
  auto local_shows = [&](const std::string& text) {
    return read_into(
        pty.master, [&](std::string_view b) { local.feed_utf8(b); },
        [&] { return local.row_text(24).find(text) != std::string::npos; });
  };
  ASSERT_TRUE(local_shows("Joe Caller")) << local.row_text(24);
  Watcher a(sock);
  ASSERT_TRUE(a.read_until([&] { return a.row_has(24, "Joe Caller"); }));
  a.type("\x1bOQ");  // F2 on the socket shows on the local console too
  ASSERT_TRUE(local_shows("Voice#")) << local.row_text(24);
  pty.type("\x1bOP");  // and F1 at the local keyboard on the socket
  ASSERT_TRUE(a.read_until([&] { return a.row_has(24, "Joe Caller"); })) << a.term.row_text(24);
  send("a");
  EXPECT_EQ(door->wait(), 0);
  expect_hand_off("chose A");
  EXPECT_FALSE(fs::exists(sock));
}

TEST_F(ConsoleSocketCall, AltHFromAWatcherHangsUpTheCall) {
  start();
  ASSERT_TRUE(caller_sees("Bravo")) << received;
  Watcher a(sock);
  ASSERT_TRUE(a.read_until([&] { return a.row_has(24, "Joe Caller"); }));
  a.type("\x1bh");
  EXPECT_EQ(door->wait(), 0);
  EXPECT_NE(log().find("Carrier lost."), std::string::npos) << log();
  EXPECT_FALSE(fs::exists(sock));
}

// The sysop's tools from a watcher alone: a chat with the caller, then the
// user editor, whose change RA gets back. The first words are typed while the
// chat is still being drawn.
TEST_F(ConsoleSocketCall, AWatcherChatsWithTheCallerAndEditsTheRecord) {
  tree.config().sysop_name("Sam Sysop");
  start();
  ASSERT_TRUE(caller_sees("Bravo")) << received;
  Watcher a(sock);
  ASSERT_TRUE(a.read_until([&] { return a.row_has(24, "Joe Caller"); }));
  auto shows = [](const support::CallerTerminal& t, const std::string& text) {
    for (int row = 1; row <= 23; ++row)
      if (t.row_text(row).find(text) != std::string::npos) return true;
    return false;
  };
  // Both sides read until text is on the screen and 300 ms pass without a byte.
  auto settled = [&](const support::CallerTerminal& t, const std::string& text) {
    auto quiet_since = Clock::now();
    auto done = [&] {
      return shows(t, text) && Clock::now() - quiet_since > std::chrono::milliseconds(300);
    };
    auto end = Clock::now() + std::chrono::seconds(10);
    while (!done() && Clock::now() < end) {
      pollfd p[2] = {{caller, POLLIN, 0}, {a.fd, POLLIN, 0}};
      if (poll(p, 2, 50) <= 0) continue;
      char buf[8192];
      if (p[0].revents) {
        ssize_t n = read(caller, buf, sizeof buf);
        if (n <= 0) return false;
        caller_screen.feed(std::string_view(buf, static_cast<size_t>(n)));
      }
      if (p[1].revents) {
        ssize_t n = read(a.fd, buf, sizeof buf);
        if (n <= 0) return false;
        a.term.feed_utf8(std::string_view(buf, static_cast<size_t>(n)));
      }
      quiet_since = Clock::now();
    }
    return done();
  };
  a.type(
      "\x1b"
      "c");  // Alt-C
  ASSERT_TRUE(caller_sees("Sam Sysop")) << received;
  a.type("Hello Joe");
  ASSERT_TRUE(settled(caller_screen, "Hello Joe"));
  send("Hi Sam");
  ASSERT_TRUE(settled(a.term, "Hi Sam"));
  EXPECT_TRUE(shows(a.term, "Hello Joe"));
  a.type("\x1b");  // Esc: the caller's menu is back
  ASSERT_TRUE(settled(caller_screen, "Bravo"));
  EXPECT_FALSE(shows(caller_screen, "Hello Joe"));

  a.type(
      "\x1b"
      "e");  // Alt-E, four Tabs to Security
  ASSERT_TRUE(settled(a.term, "Edit user"));
  a.type(std::string(4, '\t') + "250");
  a.type("\x1b");
  ASSERT_TRUE(settled(a.term, "Save changes"));
  a.type("Y");
  ASSERT_TRUE(settled(a.term, "Bravo"));
  send("a");
  EXPECT_EQ(door->wait(), 0);
  expect_hand_off("chose A");
  EXPECT_EQ(RaTree::read_u16(tree.exitinfo_path(), 691), 250);
}

TEST_F(ConsoleSocketCall, NothingCrossesBetweenTheCallerAndTheWatchers) {
  start();
  ASSERT_TRUE(caller_sees("Bravo")) << received;
  Watcher a(sock);
  ASSERT_TRUE(a.read_until([&] { return a.row_has(24, "Joe Caller"); }));
  // A watcher's bytes are keys, never output: none of them reaches the caller.
  a.type("\x1b]0;stolen\x07");
  a.type("stolen");
  send("\x1bh");  // Alt-H as a caller's terminal sends it: no hang-up
  send(std::string("\0\x23", 2));
  send("a");
  EXPECT_EQ(door->wait(), 0);
  expect_hand_off("chose A");
  caller_sees("\x01never");  // everything the door sent, up to its end
  EXPECT_EQ(received.find("stolen"), std::string::npos);
  EXPECT_EQ(log().find("Carrier lost."), std::string::npos) << log();
}

TEST_F(ConsoleSocketCall, AFloodOfKeysAndAnEndInMidSequenceLeaveTheCallerServed) {
  start();
  ASSERT_TRUE(caller_sees("Bravo")) << received;
  {
    Watcher a(sock);
    std::string flood(10 << 20, 'z');
    std::thread writer([&] {
      std::string_view rest = flood;
      while (!rest.empty()) {
        ssize_t n = write(a.fd, rest.data(), rest.size());
        if (n <= 0) break;
        rest.remove_prefix(static_cast<size_t>(n));
      }
    });
    // The picture keeps coming while the door reads the flood.
    a.read_until([&] { return a.row_has(24, "Joe Caller"); });
    writer.join();
    a.type("\x1b[1;");  // and gone before the sequence ends
  }
  send("\x1b[B\r");
  EXPECT_EQ(door->wait(), 0);
  expect_hand_off("chose B");
}

// A paste into a watcher reaches the door whole, however long: 100
// characters typed at once into the line chat all come to the caller.
TEST_F(ConsoleSocketCall, APasteIntoAWatcherIsNeverCutShort) {
  start();
  ASSERT_TRUE(caller_sees("Bravo")) << received;
  Watcher a(sock);
  ASSERT_TRUE(a.read_until([&] { return a.row_has(24, "Joe Caller"); }));
  a.type(
      "\x1b"
      "C");  // Alt-Shift-C: the line chat
  ASSERT_TRUE(caller_sees("Sysop breaking in for a chat:")) << received;
  const std::string paste = numbered_paste();
  ASSERT_EQ(paste.size(), 100u);
  const size_t from = received.size();
  a.type(paste);
  EXPECT_TRUE(caller_sees("p34")) << received.substr(from);
  expect_numbered_paste(from);
}

// A socket path no socket address holds is no reason to fail the caller:
// the door says so on standard error and in RA's log and runs on.
TEST_F(ConsoleSocketCall, ASocketThatCannotBeMadeIsLoggedAndTheCallGoesOn) {
  env["TAVISEL_CONSOLE_SOCKET"] = tree.root() + std::string(120, 'n') + ".sock";
  start();
  ASSERT_TRUE(caller_sees("Bravo")) << received;
  send("a");
  EXPECT_EQ(door->wait(), 0);
  expect_hand_off("chose A");
  EXPECT_NE(log().find("Console socket " + env["TAVISEL_CONSOLE_SOCKET"] +
                       ": path too long for a socket; running without it"),
            std::string::npos)
      << log();
}

// 200 watchers at a door with few descriptors: at most 8 are served, the
// others are told so, and the door still writes every file RA needs.
TEST_F(ConsoleSocketCall, WatchersNeverTakeTheDescriptorsRasFilesNeed) {
  launcher = {"/bin/sh", "-c", "ulimit -n 32 && exec \"$0\""};
  start();
  ASSERT_TRUE(caller_sees("Bravo")) << received;
  std::vector<int> watchers;
  bool told = false;
  for (int i = 0; i < 200; ++i) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      ASSERT_GE(fd, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        watchers.push_back(fd);
        break;
      }
      close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the backlog is full
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  size_t served = 0;
  for (int fd : watchers) {
    std::string got;
    while (support::read_some(fd, got, 0) > 0) {
    }
    if (got.find("takes no more watchers now") != std::string::npos)
      told = true;
    else if (!got.empty())
      ++served;
  }
  EXPECT_TRUE(told);
  EXPECT_LE(served, 8u);
  send("a");
  EXPECT_EQ(door->wait(), 0);
  expect_hand_off("chose A");
  const std::string record = RaTree::read(tree.exitinfo_path());
  ASSERT_EQ(record.size(), 2363u);
  EXPECT_EQ(record[1307], 5) << "the caller record was written back";
  EXPECT_EQ(log().find("Unable"), std::string::npos) << log();
  for (int fd : watchers) close(fd);
}

enum class EndKind { hand_off, lost_carrier, sighup, sigterm, sigint, run_time_error };

struct EndCase {
  const char* name;
  EndKind kind;
  int code;
};

// One test a kind of end, so that the suite runs them side by side.
class SocketAtTheEnd : public ConsoleSocketCall, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SocketAtTheEnd, TheSocketIsGoneAfterEveryKindOfEnd) {
  const EndCase& c = GetParam();
  tree.file("DOOR/menus.dat", "");  // Tab opens the jump menu from it
  start();
  ASSERT_TRUE(caller_sees("Bravo")) << received;
  EXPECT_TRUE(fs::exists(sock));
  Watcher a(sock);
  ASSERT_TRUE(a.read_until([&] { return a.row_has(24, "Joe Caller"); }));
  switch (c.kind) {
    case EndKind::hand_off:
      send("a");
      break;
    case EndKind::lost_carrier:
      hang_up();
      break;
    case EndKind::sighup:
      door->signal(SIGHUP);
      break;
    case EndKind::sigterm:
      door->signal(SIGTERM);
      break;
    case EndKind::sigint:
      door->signal(SIGINT);
      break;
    case EndKind::run_time_error:
      fs::remove(tree.root() + "DOOR/menus.dat");
      send("\t");
      break;
  }
  EXPECT_EQ(door->wait(), c.code);
  EXPECT_FALSE(fs::exists(sock));
  hang_up();
  if (c.kind == EndKind::run_time_error) {
    EXPECT_NE(log().find("Runtime error 2"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, SocketAtTheEnd,
                         ::testing::Values(EndCase{"HandOff", EndKind::hand_off, 0},
                                           EndCase{"LostCarrier", EndKind::lost_carrier, 0},
                                           EndCase{"Sighup", EndKind::sighup, 0},
                                           EndCase{"Sigterm", EndKind::sigterm, 0},
                                           EndCase{"Sigint", EndKind::sigint, 0},
                                           EndCase{"RunTimeError", EndKind::run_time_error, 2}),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ConsoleSocketCall, AStartUpRefusalStillRemovesTheSocketAndStaysReadable) {
  tree.config_at(RaTree::Place::none).ra_env(std::nullopt);
  write_tree();
  support::ProcessOptions o;
  o.argv = {TAVISEL_BINARY};
  o.env = env;  // no line, and no RA
  o.env.erase("TAVISEL_LINK");
  o.env.erase("RA");
  o.cwd = tree.start_dir();
  auto r = support::run_process(o);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.err.find("No BBS system detected"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(sock));
}

// One setting for every node: %N is the node, here known only once the
// caller's line is found in USERON.BBS; STATUS asks it for the call's line.
TEST_F(ConsoleSocketCall, APercentNPathIsTheNodesOwnAndAnswersAStatusRequest) {
  env["TAVISEL_CONSOLE_SOCKET"] = tree.root() + "node%N.sock";
  tree.exitinfo().location("Z\x81rich \"Old Town\"").wants_chat(true).time_limit(33);
  start();
  ASSERT_TRUE(caller_sees("Bravo")) << received;
  sock = tree.root() + "node2.sock";
  Watcher watching(sock);
  ASSERT_TRUE(watching.connected);
  ASSERT_TRUE(watching.read_until([&] { return watching.row_has(24, "Joe Caller"); }));
  Watcher asking(sock);
  ASSERT_TRUE(asking.connected);
  asking.type("STATUS\n");
  std::string line;
  int got = 0;
  while ((got = support::read_some(asking.fd, line, 5000)) > 0) {
  }
  EXPECT_EQ(got, -1) << "closed after the line";
  EXPECT_EQ(line.substr(0, line.find("\"idle_seconds\":")),
            "{\"node\":2,\"name\":\"Joe Caller\",\"city\":\"Z\xC3\xBCrich \\\"Old Town\\\"\","
            "\"speed\":38400,\"menu\":\"MAIN\",\"time_left\":33,\"wants_chat\":true,"
            "\"watchers\":1,");
  EXPECT_NE(line.find(",\"version\":\"Tavisel 3.60\"}\n"), std::string::npos) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  send("a");
  EXPECT_EQ(door->wait(), 0);
  EXPECT_FALSE(fs::exists(sock));
}

TEST_F(ConsoleSocketCall, AStaleSocketIsReplacedAndAnyOtherFileIsLeftAlone) {
  {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);  // as a killed door leaves it
  }
  start();
  ASSERT_TRUE(caller_sees("Bravo")) << received;
  Watcher a(sock);
  EXPECT_TRUE(a.connected);
  send("a");
  EXPECT_EQ(door->wait(), 0);
  EXPECT_FALSE(fs::exists(sock));

  std::ofstream(sock) << "the sysop's notes";
  received.clear();
  start();
  ASSERT_TRUE(caller_sees("Bravo")) << received;  // the call goes on without the socket
  send("a");
  EXPECT_EQ(door->wait(), 0);
  EXPECT_EQ(RaTree::read(sock), "the sysop's notes");
}

}  // namespace FILE_LOCAL
}  // namespace

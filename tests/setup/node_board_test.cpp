// tavisel-setup nodes on a pseudo-terminal of 80x24, drawn by libvterm,
// beside a served demo: the rows of its calls and of a line only USERON.BBS
// knows, a call's end, and the board's keys for a node.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "support/door_call.h"
#include "support/pty.h"
#include "support/ra_tree.h"
#include "support/served_demo.h"
#include "support/vterm_screen.h"

#if defined(TAVISEL_SETUP_BINARY)

namespace {
namespace FILE_LOCAL {

using Clock = std::chrono::steady_clock;

// The board in a terminal of its own.
struct BoardTerminal {
  BoardTerminal(const support::ServedDemo& demo, int rows, int columns)
      : BoardTerminal({"--ra", demo.root + "RA/", "--sockets", demo.root + "sockets/node%N.sock"},
                      rows, columns) {}
  BoardTerminal(const std::vector<std::string>& args, int rows, int columns) : term(rows, columns) {
    pty.set_size(rows, columns);
    support::ProcessOptions o;
    o.argv = {TAVISEL_SETUP_BINARY, "nodes"};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.env = {{"PATH", "/usr/bin:/bin"}};
    o.fds = {{0, pty.slave}, {1, pty.slave}, {2, pty.slave}};
    board = std::make_unique<support::Process>(o);
  }
  // Reads what the board draws until done() holds or the time is up.
  bool until(const std::function<bool()>& done, int timeout_ms = 10000) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      if (Clock::now() > end) return false;
      std::string got;
      if (support::read_some(pty.master, got, 20) < 0) return done();
      term.feed_utf8(got);
    }
    return true;
  }
  // The row that starts with the node's number, without its trailing blanks;
  // empty when there is none.
  std::string node_row(int node) const {
    std::string start = std::to_string(node) + " ";
    start.insert(0, 5 - std::min<size_t>(start.size(), 5), ' ');  // right in 4 columns
    for (int r = 3; r <= term.rows() - 3; ++r)
      if (std::string row = term.row_text(r); row.rfind(start, 0) == 0)
        return row.substr(0, row.find_last_not_of(' ') + 1);
    return {};
  }
  bool shows(const std::string& text) const {
    for (int r = 1; r <= term.rows(); ++r)
      if (term.row_text(r).find(text) != std::string::npos) return true;
    return false;
  }
  std::string screen() const {
    std::string all;
    for (int r = 1; r <= term.rows(); ++r) all += term.row_text(r) + "\n";
    return all;
  }

  support::Pty pty;
  support::CallerTerminal term;
  std::unique_ptr<support::Process> board;
};

// A line that RA's USERON.BBS alone knows: no door listens there.
void add_useron_line(const std::string& root, int node, const support::UseronEntry& e) {
  const std::string path = root + "RA/USERON.BBS";
  std::string file = support::RaTree::read(path);
  file.resize(static_cast<size_t>(node) * 214, '\0');
  file.replace(static_cast<size_t>(node - 1) * 214, 214, support::useron_record_bytes(e));
  std::ofstream(path, std::ios::binary) << file;
}

TEST(NodeBoard, ServedCallsAndALineOnlyInUseronAreRowsAndAnEndedCallGoesWithinASecond) {
  support::ServedDemo demo({"--charset", "cp437"});
  ASSERT_GT(demo.port, 0) << demo.log;
  EXPECT_NE(demo.log.find(TAVISEL_SETUP_BINARY " nodes --ra " + demo.root + "RA/ --sockets " +
                          demo.root + "sockets/node%N.sock\n"),
            std::string::npos)
      << demo.log;
  add_useron_line(demo.root, 7, {"Ann Other", 7, "", 2400, "Upstairs", 2});
  int second = demo.call(), third = demo.call();
  for (int caller : {second, third}) {
    std::string screen;
    ASSERT_TRUE(support::read_until(caller, screen, "Goodbye, log off", 15000)) << screen.size();
  }

  BoardTerminal t(demo, 24, 80);
  ASSERT_TRUE(t.until([&] {
    return t.node_row(2).find("MAIN") != std::string::npos &&
           t.node_row(3).find("MAIN") != std::string::npos;
  })) << t.screen();
  EXPECT_NE(t.shows("Node Caller"), false);
  EXPECT_EQ(t.node_row(1), "") << "the local line is free while the demo is served";
  EXPECT_EQ(t.node_row(2).substr(0, 40), "   2 Guest 2          Loopback    38400 ") << t.screen();
  EXPECT_NE(t.node_row(2).find("using Tavisel 3.60 MAIN"), std::string::npos) << t.node_row(2);
  EXPECT_EQ(t.node_row(7), "   7 Ann Other        Upstairs     2400 Messages") << t.screen();

  // A narrower terminal gets the same rows, cut at its edge, none wrapped.
  BoardTerminal narrow(demo, 30, 60);
  auto cut_alike = [&] {
    for (int node : {2, 3, 7})
      if (narrow.node_row(node) != t.node_row(node).substr(0, 60)) return false;
    return true;
  };
  EXPECT_TRUE(narrow.until(cut_alike)) << narrow.screen() << t.screen();
  EXPECT_TRUE(narrow.term.row_text(30).rfind(" \u2191\u2193 choose", 0) == 0 ||
              narrow.term.row_text(30).find("choose") != std::string::npos)
      << narrow.screen();
  narrow.pty.type("q");
  EXPECT_EQ(narrow.board->wait(5000), 0);

  close(third);
  ASSERT_TRUE(support::read_until(demo.out[0], demo.log, "line 3: the call has ended", 15000))
      << demo.log;
  EXPECT_TRUE(t.until([&] { return t.node_row(3).empty(); }, 1000)) << t.screen();
  EXPECT_NE(t.node_row(2).find("MAIN"), std::string::npos);

  t.pty.type("q");
  EXPECT_EQ(t.board->wait(5000), 0);
  close(second);
}

// RA's files as a board may find them: a FIFO (or a device) in place of one
// is never read, and a USERON.BBS longer than its 255 lines gives those lines.
// The board says what it left out and shows the rest.
TEST(NodeBoard, FilesItCannotReadAreNamedAndTheRestIsShown) {
  struct Case {
    const char* what;
    std::function<void(support::RaTree&)> spoil;
    std::vector<int> rows;  // shown, the last of them after End
    const char* said;
  };
  auto fifo = [](const std::string& path) {
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
  };
  const Case cases[] = {
      {"USERON.BBS a FIFO",
       [&](support::RaTree& t) { fifo(t.ra_dir() + "USERON.BBS"); },
       {},
       "USERON.BBS: it is not a regular file; its callers are not shown"},
      {"an activity file a FIFO",
       [&](support::RaTree& t) { fifo(t.ra_dir() + "UserDoes.2"); },
       {1, 2},
       "UserDoes.2: it is not a regular file; node 2's activity is not shown"},
      {"CONFIG.RA a FIFO",
       [&](support::RaTree& t) { fifo(t.ra_dir() + "CONFIG.RA"); },
       {1, 2},
       "CONFIG.RA: it is not a regular file; the board goes on without it"},
      {"USERON.BBS of 300 lines",
       [](support::RaTree& t) {
         std::string file;
         for (int n = 1; n <= 300; ++n)
           file += support::useron_record_bytes(
               {"Caller " + std::to_string(n), static_cast<uint8_t>(n), "", 2400, "Far", 0});
         std::ofstream(t.ra_dir() + "USERON.BBS", std::ios::binary) << file;
       },
       {1, 2, 255},
       "USERON.BBS is longer than 255 lines' records: what follows line 255 is not"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support::RaTree ra;
    ra.useron({{"Ann Other", 1, "", 2400, "Upstairs", 2}, {"Bob Guest", 2, "", 0, "Here", 0}});
    ra.file("RA/UserDoes.1", "Reading mail\r\n");
    ra.write();
    ASSERT_NO_FATAL_FAILURE(c.spoil(ra));
    BoardTerminal t({"--ra", ra.ra_dir()}, 24, 80);
    ASSERT_TRUE(t.until([&] { return t.shows(c.said); })) << t.screen();
    for (size_t i = 0; i < c.rows.size(); ++i) {
      if (i + 1 == c.rows.size() && c.rows.size() > 2) t.pty.type("\x1b[F");  // End
      EXPECT_TRUE(t.until([&] { return !t.node_row(c.rows[i]).empty(); }, 2000))
          << c.rows[i] << "\n"
          << t.screen();
    }
    if (c.rows.empty()) {
      EXPECT_TRUE(t.shows("No caller on any line")) << t.screen();
    } else if (c.rows.size() == 2) {
      EXPECT_NE(t.node_row(1).find("Reading mail"), std::string::npos) << t.screen();
    }
    t.pty.type("q");
    EXPECT_EQ(t.board->wait(5000), 0);
  }
}

// The served demo's caller in MAIN on node 2, and a board of 80x24 that has
// taken the node over (Enter): the door's screen with its status line.
class NodeBoardTakeOver : public testing::Test {
 protected:
  void SetUp() override {
    caller = demo.call_into_main(received);
    ASSERT_GE(caller, 0);
    board = std::make_unique<BoardTerminal>(demo, 24, 80);
    BoardTerminal& t = *board;
    ASSERT_TRUE(t.until([&] { return t.node_row(2).find("MAIN") != std::string::npos; }))
        << t.screen();
    t.pty.type("\r");
    ASSERT_TRUE(t.until([&] { return t.term.row_text(23).find("[Line: 2]") != std::string::npos; }))
        << t.screen();
  }
  void TearDown() override {
    if (caller >= 0) close(caller);
  }

  support::ServedDemo demo{std::vector<std::string>{"--charset", "cp437"}};
  std::string received;  // by the caller
  int caller = -1;
  std::unique_ptr<BoardTerminal> board;
};

TEST_F(NodeBoardTakeOver, EnterTakesANodeOverMLeavesItAMessageAndHHangsItUp) {
  BoardTerminal& t = *board;
  EXPECT_TRUE(t.shows("Goodbye, log off"));  // the caller's screen above the status line
  t.pty.type("\x1d");                        // Ctrl-]
  ASSERT_TRUE(t.until([&] { return t.shows("Detached from") && t.shows("Node Caller"); }))
      << t.screen();
  EXPECT_NE(t.node_row(2).find("MAIN"), std::string::npos);

  // C: the same with the door's chat opened at once; Esc ends it, Ctrl-] comes back.
  const size_t before_chat = received.size();
  t.pty.type("c");
  ASSERT_TRUE(support::read_until(caller, received, "Sam Sysop", 15000, before_chat))
      << received.substr(before_chat);
  // The door's picture in the board's terminal, in place of the board.
  ASSERT_TRUE(t.until([&] { return !t.shows("Node Caller"); })) << t.screen();
  t.pty.type("Hello Guest");
  EXPECT_TRUE(support::read_until(caller, received, "Hello Guest", 15000, before_chat));
  t.pty.type("\x1b");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a lone Esc, not a sequence
  t.pty.type("\x1d");
  ASSERT_TRUE(t.until([&] { return t.shows("Detached from") && t.shows("Node Caller"); }))
      << t.screen();

  t.pty.type("m");
  ASSERT_TRUE(t.until([&] { return t.shows("Message to node 2: _"); })) << t.screen();
  t.pty.type("Hi from the board\r");
  ASSERT_TRUE(t.until([&] { return t.shows("Message left for node 2."); })) << t.screen();
  // The caller gets it at the door's next clear screen: its next run.
  ASSERT_EQ(write(caller, "D", 1), 1);
  ASSERT_TRUE(support::read_until(caller, received, "run the door again in DOORS", 15000));
  ASSERT_EQ(write(caller, "\r", 1), 1);
  EXPECT_TRUE(support::read_until(caller, received, "\"Hi from the board\"", 15000));
  EXPECT_NE(received.find("Sam Sysop"), std::string::npos);
  ASSERT_EQ(write(caller, "\r", 1), 1);  // the message's Enter

  ASSERT_TRUE(t.until([&] { return t.node_row(2).find("DOORS") != std::string::npos; }))
      << t.screen();
  t.pty.type("h");
  ASSERT_TRUE(t.until([&] { return t.shows("Hang up node 2 (Guest 2)? (y/N)"); })) << t.screen();
  t.pty.type("n");
  ASSERT_TRUE(t.until([&] { return t.shows("Not hung up."); })) << t.screen();
  t.pty.type("hy");
  ASSERT_TRUE(support::read_until(demo.out[0], demo.log, "line 2: the call has ended", 15000))
      << demo.log;
  EXPECT_NE(support::RaTree::read(demo.root + "RA/RA.LOG").find("RA02 Carrier lost."),
            std::string::npos);
  EXPECT_TRUE(t.until([&] { return t.node_row(2).empty() && t.shows("Node 2 hung up."); }))
      << t.screen();
  t.pty.type("Q");
  EXPECT_EQ(t.board->wait(5000), 0);
}

// A node taken over whose call ends (here by Alt-H from the takeover) gives
// the board back, with the reason in its message line.
TEST_F(NodeBoardTakeOver, ATakeOverEndsWithItsCallAndTheBoardSaysWhy) {
  BoardTerminal& t = *board;
  t.pty.type("\x1bh");  // Alt-H
  ASSERT_TRUE(support::read_until(demo.out[0], demo.log, "line 2: the call has ended", 15000))
      << demo.log;
  EXPECT_TRUE(t.until([&] {
    return t.shows("Node Caller") && t.shows("The call at ") && t.shows("has ended") &&
           t.node_row(2).empty();
  })) << t.screen();
  t.pty.type("q");
  EXPECT_EQ(t.board->wait(5000), 0);
}

}  // namespace FILE_LOCAL
}  // namespace

#endif

// The built door with the sysop at a console on a pseudo-terminal and the
// caller on a socket: Alt-C, both sides type, Esc, and the caller's menu is
// back as it was.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/door_files.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/ra_tree.h"
#include "support/vterm_screen.h"

namespace {

using support::RaTree;

class ChatRun : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.exitinfo()
        .user_name("Joe Caller")
        .baud(38400)
        .attribute(8)
        .security(100)
        .time_limit(45)
        .screen_length(24)
        .menu_stack(1, "MAIN")
        .menu_pointer(1);
    tree.config().sysop_name("Sam Sysop");
    tree.dorinfo_port(1);
    tree.useron({{"Joe Caller", 2}});
    tree.menu("MAIN", {{"A", 7, "chose A"}, {"B", 7, "chose B"}});
    support::door_files::MenuFields menu;
    menu.menu_name = "MAIN";
    menu.screen_file = "MAINSCR";
    menu.bar_foreground = 15;
    menu.bar_background = 1;
    menu.entry_foreground = 7;
    menu.slots = {{'A', 10, 5, "Alpha"}, {'B', 10, 6, "Bravo"}};
    tree.file("DOOR/TAVISEL.DAT", support::door_files::menu_record_bytes(menu));
    tree.file("DOOR/MAINSCR.ANS", "\x1b[2J\x1b[1;33m MAIN MENU\r\n\x1b[0;36m of the test BBS");
    tree.write();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    support::ProcessOptions o;
    o.argv = {TAVISEL_BINARY};
    o.env = {{"TAVISEL_DRIVES", "C=" + tree.root()},
             {"TAVISEL_HOME", tree.root() + "DOOR/"},
             {"TAVISEL_CONSOLE", console.path},
             {"TAVISEL_LINK", "fd:3"},
             {"RA", tree.ra_dir()},
             {"PATH", "/usr/bin:/bin"},
             {"TERM", "xterm"}};
    o.cwd = tree.start_dir();
    o.fds = {{3, sv[1]}};
    // The sysop's screen is read all along, so that the door never waits on it.
    drain = std::thread([this] {
      char buf[4096];
      while (!stop) {
        pollfd p{console.master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0 && read(console.master, buf, sizeof buf) <= 0) break;
      }
    });
    door = std::make_unique<support::Process>(o);
    close(sv[1]);
  }
  void TearDown() override {
    stop = true;
    if (drain.joinable()) drain.join();
    if (sv[0] >= 0) close(sv[0]);
  }

  // Reads what the caller gets until text has come (at from or later), then
  // until the line has been quiet for a moment.
  bool read_until(const std::string& text, size_t from = 0, int timeout_ms = 15000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool seen = false;
    for (;;) {
      if (std::chrono::steady_clock::now() > end) return seen;
      pollfd p{sv[0], POLLIN, 0};
      if (poll(&p, 1, 300) <= 0) {
        if (seen) return true;
        continue;
      }
      char buf[4096];
      ssize_t n = read(sv[0], buf, sizeof buf);
      if (n <= 0) return seen;
      received.append(buf, static_cast<size_t>(n));
      seen = received.find(text, from) != std::string::npos;
    }
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(write(sv[0], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

  // The caller's screen, as a terminal draws it, is what it was before.
  void expect_menu_back(const std::string& before) {
    support::CallerTerminal was, is;
    was.feed(before);
    is.feed(received);
    for (int row = 1; row <= 23; ++row)
      for (int column = 1; column <= 80; ++column)
        ASSERT_TRUE(support::same_look(was.cell(column, row), is.cell(column, row)))
            << column << "," << row << "\n"
            << is.row_text(row);
    EXPECT_EQ(is.cursor_column(), was.cursor_column());
    EXPECT_EQ(is.cursor_row(), was.cursor_row());
  }

  RaTree tree;
  support::Pty console;
  int sv[2] = {-1, -1};
  std::unique_ptr<support::Process> door;
  std::string received;
  std::thread drain;
  std::atomic<bool> stop{false};
};

TEST_F(ChatRun, AltCEscAndTheMenuIsBack) {
  ASSERT_TRUE(read_until("Bravo")) << received;
  const std::string before = received;
  console.type(
      "\x1b"
      "c");  // Alt-C as xterm sends it
  ASSERT_TRUE(read_until("Joe Caller")) << received;
  EXPECT_NE(received.find("Sam Sysop", before.size()), std::string::npos);  // the split screen
  console.type("Hello Joe");
  ASSERT_TRUE(read_until("e"));
  send("Hi Sam `S");
  ASSERT_TRUE(read_until("S"));
  console.type("\x1b");
  ASSERT_TRUE(read_until("Bravo")) << received;

  expect_menu_back(before);

  send("\r");
  EXPECT_EQ(door->wait(), 0);
  const std::string exitinfo = RaTree::read(tree.exitinfo_path());
  ASSERT_EQ(exitinfo.size(), 2363u);
  EXPECT_EQ(static_cast<uint8_t>(exitinfo[support::exitinfo::kTimeLimit]), 45);
  const std::string ttmp = RaTree::read(tree.menu_dir() + "TTMP02.MNU");
  ASSERT_EQ(ttmp.size(), 3 * 464u);
  EXPECT_EQ(ttmp.substr(464 + 277, 7), "chose A");
}

// Alt-Shift-C from the sysop's terminal is the line chat, whatever the
// caller's terminal could take; its capture log gets the caller's text as text.
TEST_F(ChatRun, AltShiftCIsTheLineChatWithItsLog) {
  ASSERT_TRUE(read_until("Bravo")) << received;
  const std::string before = received;
  console.type(
      "\x1b"
      "C");  // Alt-Shift-C as xterm sends it
  ASSERT_TRUE(read_until("Sysop breaking in for a chat:")) << received;
  EXPECT_EQ(received.find("Sam Sysop", before.size()), std::string::npos);  // no split screen
  const std::string log = tree.root() + "chat.log";
  console.type("\x01");  // Ctrl-A: the capture log
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  console.type(log + "\r");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  console.type("Hello ");
  ASSERT_TRUE(read_until("Hello ")) << received;
  send("hi `S\x0b\r");
  ASSERT_TRUE(read_until("hi S")) << received;
  console.type("\x1b");
  ASSERT_TRUE(read_until("Sysop chat mode ended")) << received;
  const size_t ended = received.find("Sysop chat mode ended");
  if (received.find("Bravo", ended) == std::string::npos) {
    ASSERT_TRUE(read_until("Bravo", ended)) << received;
  }
  expect_menu_back(before);

  const std::string text = RaTree::read(log);
  EXPECT_NE(text.find("\r\n\xFE Chatting with user: Joe Caller\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string(79, '\xC4') + "\r\nHello hi S\r\n"), std::string::npos) << text;

  send("\r");
  EXPECT_EQ(door->wait(), 0);
}

}  // namespace

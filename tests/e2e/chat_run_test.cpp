// The built door with the sysop at a console on a pseudo-terminal and the
// caller on a socket: Alt-C, both sides type, Esc, and the caller's menu is
// back as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/door_call.h"
#include "support/pty.h"
#include "support/vterm_screen.h"

namespace {
namespace FILE_LOCAL {

using support::RaTree;

class ChatRun : public support::DoorCallTest {
 protected:
  void SetUp() override {
    tree.config().sysop_name("Sam Sysop");
    screen = "\x1b[2J\x1b[1;33m MAIN MENU\r\n\x1b[0;36m of the test BBS";
    // The sysop's screen is read all along, so that the door never waits on it.
    drain = std::thread([this] {
      for (std::string shown; !stop && support::read_some(console.master, shown, 20) >= 0;)
        shown.clear();
    });
    start({{"TAVISEL_CONSOLE", console.path}, {"TERM", "xterm"}});
  }
  void TearDown() override {
    stop = true;
    if (drain.joinable()) drain.join();
  }

  // Reads what the caller gets until text has come (at from or later), then
  // until the line has been quiet for a moment.
  bool read_until_quiet(const std::string& text, size_t from = 0, int timeout_ms = 15000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool seen = false;
    for (;;) {
      if (std::chrono::steady_clock::now() > end) return seen;
      const int n = read_some(300);
      if (n < 0) return seen;
      if (n == 0) {
        if (seen) return true;
        continue;
      }
      seen = received.find(text, from) != std::string::npos;
    }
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

  support::Pty console;
  std::thread drain;
  std::atomic<bool> stop{false};
};

TEST_F(ChatRun, AltCEscAndTheMenuIsBack) {
  ASSERT_TRUE(read_until_quiet("Bravo")) << received;
  const std::string before = received;
  console.type(
      "\x1b"
      "c");  // Alt-C as xterm sends it
  ASSERT_TRUE(read_until_quiet("Joe Caller")) << received;
  EXPECT_NE(received.find("Sam Sysop", before.size()), std::string::npos);  // the split screen
  console.type("Hello Joe");
  ASSERT_TRUE(read_until_quiet("e"));
  send("Hi Sam `S");
  ASSERT_TRUE(read_until_quiet("S"));
  console.type("\x1b");
  ASSERT_TRUE(read_until_quiet("Bravo")) << received;

  expect_menu_back(before);

  send("\r");
  EXPECT_EQ(door->wait(), 0);
  const std::string exitinfo = RaTree::read(tree.exitinfo_path());
  ASSERT_EQ(exitinfo.size(), 2363u);
  EXPECT_EQ(static_cast<uint8_t>(exitinfo[support::exitinfo::kTimeLimit]), 45);
  expect_hand_off("chose A");
}

// Alt-Shift-C from the sysop's terminal is the line chat, whatever the
// caller's terminal could take; its capture log gets the caller's text as text.
TEST_F(ChatRun, AltShiftCIsTheLineChatWithItsLog) {
  ASSERT_TRUE(read_until_quiet("Bravo")) << received;
  const std::string before = received;
  console.type(
      "\x1b"
      "C");  // Alt-Shift-C as xterm sends it
  ASSERT_TRUE(read_until_quiet("Sysop breaking in for a chat:")) << received;
  EXPECT_EQ(received.find("Sam Sysop", before.size()), std::string::npos);  // no split screen
  const std::string log = tree.root() + "chat.log";
  console.type("\x01");  // Ctrl-A: the capture log
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  console.type(log + "\r");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  console.type("Hello ");
  ASSERT_TRUE(read_until_quiet("Hello ")) << received;
  send("hi `S\x0b\r");
  ASSERT_TRUE(read_until_quiet("hi S")) << received;
  console.type("\x1b");
  ASSERT_TRUE(read_until_quiet("Sysop chat mode ended")) << received;
  const size_t ended = received.find("Sysop chat mode ended");
  if (received.find("Bravo", ended) == std::string::npos) {
    ASSERT_TRUE(read_until_quiet("Bravo", ended)) << received;
  }
  expect_menu_back(before);

  const std::string text = RaTree::read(log);
  EXPECT_NE(text.find("\r\n\xFE Chatting with user: Joe Caller\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string(79, '\xC4') + "\r\nHello hi S\r\n"), std::string::npos) << text;

  send("\r");
  EXPECT_EQ(door->wait(), 0);
}

// A paste into the sysop's terminal reaches the door whole: 100 characters
// typed at once into the line chat all come to the caller.
TEST_F(ChatRun, APasteIntoTheLineChatIsNeverCutShort) {
  ASSERT_TRUE(read_until_quiet("Bravo")) << received;
  console.type(
      "\x1b"
      "C");  // Alt-Shift-C: the line chat
  ASSERT_TRUE(read_until_quiet("Sysop breaking in for a chat:")) << received;
  const std::string paste = numbered_paste();
  const size_t from = received.size();
  console.type(paste);
  ASSERT_TRUE(read_until_quiet("p34", from)) << received.substr(from);
  expect_numbered_paste(from);
}

}  // namespace FILE_LOCAL
}  // namespace

// The built door's extras on a real line: the caller's jump menu over a
// socket, and the sysop's Alt-M on a pseudo-terminal console while the
// caller waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/door_files.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/ra_tree.h"
#include "support/setup_fixtures.h"

namespace {

using support::RaTree;
using support::setup_fixtures::jump_menu_record_bytes;

class ExtrasLine : public ::testing::Test {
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
    tree.dorinfo_port(1);
    tree.useron({{"Joe Caller", 2}});
    tree.menu("MAIN", {{"A", 7, "chose A"}, {"B", 7, "chose B"}},
              support::RawImage(464).str(131, "MAIN header"));
    support::door_files::MenuFields menu;
    menu.menu_name = "MAIN";
    menu.screen_file = "MAINSCR";
    menu.bar_foreground = 15;
    menu.bar_background = 1;
    menu.entry_foreground = 7;
    menu.slots = {{'A', 10, 5, "Alpha"}, {'B', 10, 6, "Bravo"}};
    tree.file("DOOR/TAVISEL.DAT", support::door_files::menu_record_bytes(menu));
    tree.file("DOOR/MAINSCR.ANS", "\x1b[2J MAIN MENU\r\n");
    tree.file("DOOR/menus.dat",
              jump_menu_record_bytes({"FILES", "Files", "10", {}, {}}) +
                  jump_menu_record_bytes({"SYSOP", "Sysop menu", "9999", {}, {}}));
  }
  void start(const std::string& console) {
    tree.write();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    support::ProcessOptions o;
    o.argv = {TAVISEL_BINARY};
    o.env = {{"TAVISEL_DRIVES", "C=" + tree.root()},
             {"TAVISEL_HOME", tree.root() + "DOOR/"},
             {"TAVISEL_CONSOLE", console},
             {"TAVISEL_LINK", "fd:3"},
             {"RA", tree.ra_dir()},
             {"PATH", "/usr/bin:/bin"},
             {"TERM", "xterm"}};
    o.cwd = tree.start_dir();
    o.fds = {{3, sv[1]}};
    door = std::make_unique<support::Process>(o);
    close(sv[1]);
  }
  // Reads fd into `into` until text shows up or the time is up.
  static bool read_until(int fd, std::string& into, const std::string& text,
                         int timeout_ms = 15000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (text.empty() || into.find(text) == std::string::npos) {
      auto now = std::chrono::steady_clock::now();
      if (now > end) return text.empty();
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return false;
      into.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  void send(const std::string& bytes) {
    ASSERT_EQ(write(sv[0], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void TearDown() override {
    if (sv[0] >= 0) close(sv[0]);
  }

  RaTree tree;
  int sv[2] = {-1, -1};
  std::unique_ptr<support::Process> door;
  std::string received;
};

TEST_F(ExtrasLine, TabAndAChoiceLeaveTheJumpForRa) {
  start("none");
  ASSERT_TRUE(read_until(sv[0], received, "Bravo")) << received;
  send("\t");
  ASSERT_TRUE(read_until(sv[0], received, "Files")) << received;
  EXPECT_EQ(received.find("Sysop menu"), std::string::npos);
  send("\r");
  EXPECT_EQ(door->wait(), 0);
  std::string ttmp = RaTree::read(tree.menu_dir() + "TTMP02.MNU");
  ASSERT_EQ(ttmp.size(), 2 * 464u);
  EXPECT_EQ(ttmp.substr(132, 11), "MAIN header");
  EXPECT_EQ(ttmp[464], 1);
  EXPECT_EQ(ttmp.substr(464 + 276, 6),
            "\x05"
            "FILES");
}

TEST_F(ExtrasLine, TheSysopsAltMShowsNothingToTheCallerAndLeavesItsKeys) {
  support::Pty console;
  start(console.path);
  std::string shown;
  ASSERT_TRUE(read_until(sv[0], received, "Bravo")) << received;
  ASSERT_TRUE(read_until(console.master, shown, "Bravo"));
  const size_t before = received.size();
  console.type("\x1bm");  // Alt-M
  ASSERT_TRUE(read_until(console.master, shown, "Sysop menu")) << shown;
  send("b");  // typed by the caller while the sysop looks
  read_until(console.master, shown, "", 500);
  read_until(sv[0], received, "", 200);
  EXPECT_EQ(received.size(), before);
  console.type("\x1b");  // Esc: back to the menu, where the caller's key waits
  std::atomic<bool> done{false};
  std::thread drain([&] {
    while (!done) read_until(console.master, shown, "", 100);
  });
  EXPECT_EQ(door->wait(), 0);
  done = true;
  drain.join();
  std::string ttmp = RaTree::read(tree.menu_dir() + "TTMP02.MNU");
  ASSERT_EQ(ttmp.size(), 3 * 464u);
  EXPECT_EQ(ttmp.substr(464 + 277, 7), "chose B");
}

TEST_F(ExtrasLine, CtrlDSendsTheChosenTune) {
  tree.file("DOOR/BLUES.MUS", "\x1b[MFT90L4EGA\x0e");
  tree.file("DOOR/ROCK.MUS", "\x1b[MFT200L8CDEFG\x0e");
  start("none");
  ASSERT_TRUE(read_until(sv[0], received, "Bravo")) << received;
  send("\x04");
  ASSERT_TRUE(read_until(sv[0], received, "ROCK")) << received;
  send("\x1b[B");
  send("\r");
  ASSERT_TRUE(read_until(sv[0], received, "\x1b[MFT200L8CDEFG\x0e")) << received;
  EXPECT_EQ(received.find("\x1b[MFT90L4EGA"), std::string::npos);
  // Keys typed while a screen shows are dropped: wait for the menu drawn after the tune,
  // which may have come in the same read.
  received.erase(0, received.find("\x1b[MFT200L8CDEFG\x0e"));
  received.erase(0, 1);
  ASSERT_TRUE(read_until(sv[0], received, "Bravo")) << received;
  send("a");
  EXPECT_EQ(door->wait(), 0);
  EXPECT_EQ(RaTree::read(tree.menu_dir() + "TTMP02.MNU").substr(464 + 277, 7), "chose A");
}

TEST_F(ExtrasLine, TheSysopsAltPWithAWrongAnswerHangsUp) {
  tree.file("DOOR/POPQUIZ.DAT", support::setup_fixtures::quiz_record_bytes(
                                    {"Two and two?", {"Three", "Four", "Five", "Six"}, 2, {}}));
  support::Pty console;
  start(console.path);
  std::string shown;
  std::atomic<bool> done{false};
  std::thread drain([&] {
    while (!done) read_until(console.master, shown, "", 100);
  });
  ASSERT_TRUE(read_until(sv[0], received, "Bravo")) << received;
  console.type("\x1bp");  // Alt-P
  ASSERT_TRUE(read_until(sv[0], received, "Choice:")) << received;
  send("3");
  // The door drops the line: the caller's end reads to its close.
  read_until(sv[0], received, "\x01never\x01", 10000);
  EXPECT_NE(received.find(" Sorry sir, You have been Terminated"), std::string::npos);
  EXPECT_EQ(door->wait(), 0);
  done = true;
  drain.join();
  std::string ttmp = RaTree::read(tree.menu_dir() + "TTMP02.MNU");
  ASSERT_EQ(ttmp.size(), 2 * 464u);
  EXPECT_EQ(ttmp[464], 9);  // RA finds the fallback
}

TEST_F(ExtrasLine, HelpOnTheSysopsConsoleEndsWith254AfterThreeKeys) {
  tree.write();
  support::Pty console;
  support::ProcessOptions o;
  o.argv = {TAVISEL_BINARY, "/?"};
  o.env = {{"TAVISEL_CONSOLE", console.path},
           {"TAVISEL_HOME", tree.root() + "DOOR/"},
           {"PATH", "/usr/bin:/bin"},
           {"TERM", "xterm"}};
  o.cwd = tree.start_dir();
  int err[2];
  ASSERT_EQ(pipe2(err, O_CLOEXEC | O_NONBLOCK), 0);
  o.fds = {{2, err[1]}};
  support::Process help(o);
  close(err[1]);
  std::string shown;
  // Keys go in once the door has the console (raw mode) and shows the first page.
  ASSERT_TRUE(read_until(console.master, shown, "\x1b[5;5H"));
  std::atomic<bool> done{false};
  std::thread drain([&] {
    while (!done) read_until(console.master, shown, "", 100);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  console.type("a");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  console.type("b");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  console.type("c");
  EXPECT_EQ(help.wait(), 254);
  done = true;
  drain.join();
  EXPECT_NE(shown.find(" Keys of the menu "),
            std::string::npos);  // the last page reached the screen
  // The pages were drawing, no message: the console keeps none of them to
  // repeat on standard error once the door hands the terminal back.
  std::string after;
  read_until(err[0], after, "");
  close(err[0]);
  EXPECT_EQ(after.find("Tab"), std::string::npos) << after;
  EXPECT_EQ(after.find("Ctrl"), std::string::npos) << after;
  EXPECT_FALSE(std::filesystem::exists(tree.menu_dir() + "TTMP01.MNU"));
}

TEST_F(ExtrasLine, HelpWithoutAConsoleWritesItsTextsToStandardError) {
  tree.write();
  support::ProcessOptions o;
  o.argv = {TAVISEL_BINARY, "/?"};
  o.env = {{"TAVISEL_CONSOLE", "none"},
           {"TAVISEL_HOME", tree.root() + "DOOR/"},
           {"PATH", "/usr/bin:/bin"}};
  o.cwd = tree.start_dir();
  support::RunResult r = support::run_process(o);
  EXPECT_EQ(r.exit_code, 254);
  EXPECT_NE(r.err.find("Prepear yourself for the Ultimate program"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Alt-P    the pop quiz"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
}

}  // namespace

// The built door's extras on a real line: the caller's jump menu over a
// socket, and the sysop's Alt-M on a pseudo-terminal console while the
// caller waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/door_call.h"
#include "support/pty.h"
#include "support/setup_fixtures.h"

namespace {
namespace FILE_LOCAL {

using support::setup_fixtures::jump_menu_record_bytes;

class ExtrasLine : public support::DoorCallTest {
 protected:
  void SetUp() override {
    menu_header.str(131, "MAIN header");
    tree.file("DOOR/menus.dat",
              jump_menu_record_bytes({"FILES", "Files", "10", {}, {}}) +
                  jump_menu_record_bytes({"SYSOP", "Sysop menu", "9999", {}, {}}));
  }
  void start(const std::string& console) {
    DoorCallTest::start({{"TAVISEL_CONSOLE", console}, {"TERM", "xterm"}});
  }
};

TEST_F(ExtrasLine, TabAndAChoiceLeaveTheJumpForRa) {
  start("none");
  ASSERT_TRUE(read_until("Bravo")) << received;
  send("\t");
  ASSERT_TRUE(read_until("Files")) << received;
  EXPECT_EQ(received.find("Sysop menu"), std::string::npos);
  send("\r");
  EXPECT_EQ(door->wait(), 0);
  std::string ttmp = hand_off();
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
  ASSERT_TRUE(read_until("Bravo")) << received;
  ASSERT_TRUE(support::read_until(console.master, shown, "Bravo"));
  const size_t before = received.size();
  console.type("\x1bm");  // Alt-M
  ASSERT_TRUE(support::read_until(console.master, shown, "Sysop menu")) << shown;
  send("b");  // typed by the caller while the sysop looks
  support::read_for(console.master, shown, 500);
  read_for(200);
  EXPECT_EQ(received.size(), before);
  console.type("\x1b");  // Esc: back to the menu, where the caller's key waits
  std::atomic<bool> done{false};
  std::thread drain([&] {
    while (!done) support::read_for(console.master, shown, 100);
  });
  EXPECT_EQ(door->wait(), 0);
  done = true;
  drain.join();
  expect_hand_off("chose B");
}

TEST_F(ExtrasLine, CtrlDSendsTheChosenTune) {
  tree.file("DOOR/BLUES.MUS", "\x1b[MFT90L4EGA\x0e");
  tree.file("DOOR/ROCK.MUS", "\x1b[MFT200L8CDEFG\x0e");
  start("none");
  ASSERT_TRUE(read_until("Bravo")) << received;
  send("\x04");
  ASSERT_TRUE(read_until("ROCK")) << received;
  send("\x1b[B");
  send("\r");
  ASSERT_TRUE(read_until("\x1b[MFT200L8CDEFG\x0e")) << received;
  EXPECT_EQ(received.find("\x1b[MFT90L4EGA"), std::string::npos);
  // Keys typed while a screen shows are dropped: wait for the menu drawn after the tune,
  // which may have come in the same read.
  received.erase(0, received.find("\x1b[MFT200L8CDEFG\x0e"));
  received.erase(0, 1);
  ASSERT_TRUE(read_until("Bravo")) << received;
  send("a");
  EXPECT_EQ(door->wait(), 0);
  EXPECT_EQ(hand_off().substr(464 + 277, 7), "chose A");
}

TEST_F(ExtrasLine, TheSysopsAltPWithAWrongAnswerHangsUp) {
  tree.file("DOOR/POPQUIZ.DAT", support::setup_fixtures::quiz_record_bytes(
                                    {"Two and two?", {"Three", "Four", "Five", "Six"}, 2, {}}));
  support::Pty console;
  start(console.path);
  std::string shown;
  std::atomic<bool> done{false};
  std::thread drain([&] {
    while (!done) support::read_for(console.master, shown, 100);
  });
  ASSERT_TRUE(read_until("Bravo")) << received;
  console.type("\x1bp");  // Alt-P
  ASSERT_TRUE(read_until("Choice:")) << received;
  send("3");
  // The door drops the line: the caller's end reads to its close.
  read_until("\x01never\x01", 10000);
  EXPECT_NE(received.find(" Sorry sir, You have been Terminated"), std::string::npos);
  EXPECT_EQ(door->wait(), 0);
  done = true;
  drain.join();
  std::string ttmp = hand_off();
  ASSERT_EQ(ttmp.size(), 2 * 464u);
  EXPECT_EQ(ttmp[464], 9);  // RA finds the fallback
}

TEST_F(ExtrasLine, HelpOnTheSysopsConsoleEndsWith254AfterThreeKeys) {
  write_tree();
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
  ASSERT_TRUE(support::read_until(console.master, shown, "\x1b[5;5H"));
  std::atomic<bool> done{false};
  std::thread drain([&] {
    while (!done) support::read_for(console.master, shown, 100);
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
  support::read_for(err[0], after, 15000);
  close(err[0]);
  EXPECT_EQ(after.find("Tab"), std::string::npos) << after;
  EXPECT_EQ(after.find("Ctrl"), std::string::npos) << after;
  EXPECT_FALSE(std::filesystem::exists(tree.menu_dir() + "TTMP01.MNU"));
}

TEST_F(ExtrasLine, HelpWithoutAConsoleWritesItsTextsToStandardError) {
  write_tree();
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

}  // namespace FILE_LOCAL
}  // namespace

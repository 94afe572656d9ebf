// The built door under the faults a BBS meets: the wrong node, an earlier
// call's hand-off, a caller record that cannot be read or written back, and
// child programs while the caller hangs up. Each row says what must hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/door_call.h"

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;
using support::RaTree;
using Clock = std::chrono::steady_clock;

constexpr size_t kMenuRecord = 464;

class FaultTable : public support::DoorCallTest {
 protected:
  void SetUp() override {
    tree.exitinfo().security(0);
    tree.useron({{"Ann Other", 1}, {"Joe Caller", 2}});
    entries = {{"A", 7, "chose A"}};
    menu.slots = {{'A', 10, 5, "Alpha"}};
  }

  std::string menu_file(const std::string& name) const {
    return RaTree::read(tree.menu_dir() + name);
  }
  static bool waits_for_file(const std::string& path, int timeout_ms = 10000) {
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!fs::exists(path) || fs::file_size(path) == 0) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
};

// ---- The wrong node ----

// The node the BBS names wins over USERON.BBS: its own TTMP, its own activity
// file; the other node's files stay as they are, and the disagreement is logged.
TEST_F(FaultTable, TheNodeSettingWinsAndTouchesNoOtherNodesFiles) {
  tree.useron({{"Joe Caller", 1}, {"Joe Caller", 2}});       // the same name on two lines
  tree.file("RA/UserDoes.1", "User is using the door\r\n");  // node 1's own caller
  tree.file("RA/MENUS/TTMP01.MNU", std::string(2 * kMenuRecord, 'n'));
  start({{"TAVISEL_NODE", "3"}});
  ASSERT_TRUE(read_until("Alpha")) << received;
  EXPECT_TRUE(fs::exists(tree.ra_dir() + "UserDoes.3"));
  send("a");
  EXPECT_EQ(door->wait(), 0);
  EXPECT_EQ(menu_file("TTMP03.MNU").size(), 3 * kMenuRecord);
  EXPECT_EQ(menu_file("TTMP01.MNU"), std::string(2 * kMenuRecord, 'n'));
  EXPECT_EQ(RaTree::read(tree.ra_dir() + "UserDoes.1"), "User is using the door\r\n");
  EXPECT_FALSE(fs::exists(tree.ra_dir() + "UserDoes.3"));
  EXPECT_NE(log().find("RA03 USERON.BBS has Joe Caller on line 2, running as node 3"),
            std::string::npos)
      << log();
}

// No node is guessed: the run is refused, nothing of any node's is written,
// and the caller record still goes back to RA, whole.
class NodeUnknown : public FaultTable {
 protected:
  void expect_refused(const std::string& logged) {
    tree.file("RA/UserDoes.1", "Ann\r\n");
    tree.file("RA/MENUS/TTMP01.MNU", std::string(2 * kMenuRecord, 'n'));
    start();
    EXPECT_EQ(door->wait(5000), 0);
    EXPECT_EQ(menu_file("TTMP01.MNU"), std::string(2 * kMenuRecord, 'n'));
    EXPECT_EQ(RaTree::read(tree.ra_dir() + "UserDoes.1"), "Ann\r\n");
    for (const auto& e : fs::directory_iterator(tree.ra_dir()))
      EXPECT_NE(e.path().filename().string(), "UserDoes.2");
    EXPECT_NE(log().find(logged), std::string::npos) << log();
    EXPECT_EQ(RaTree::read(tree.exitinfo_path()).size(), 2363u);
  }
};

// Lines in USERON.BBS, none the caller's, and no setting.
TEST_F(NodeUnknown, ACallerOnNoLine) {
  tree.useron({{"Ann Other", 1}, {"Bob Other", 2}});
  expect_refused("No line of USERON.BBS has Joe Caller");
}

// A USERON.BBS that is there but cannot be read may hold any lines.
TEST_F(NodeUnknown, AnUnreadableUseron) {
  before_door = [&] {
    fs::remove(tree.ra_dir() + "USERON.BBS");
    fs::create_directory(tree.ra_dir() + "USERON.BBS");
  };
  expect_refused("USERON.BBS cannot be read");
}

// Bytes but not one whole record: a damaged file, not a single-line system.
TEST_F(NodeUnknown, AUseronShorterThanOneRecord) {
  before_door = [&] { fs::resize_file(tree.ra_dir() + "USERON.BBS", 100); };
  expect_refused("USERON.BBS cannot be read");
}

// A caller record that cannot be read ends the run before USERON.BBS has
// named the node: node 1's activity file and hand-off are not this run's.
TEST_F(NodeUnknown, ACallerRecordThatCannotBeReadFirst) {
  tree.exitinfo().resize(100);
  tree.file("RA/UserDoes.1", "Ann\r\n");
  tree.file("RA/MENUS/TTMP01.MNU", std::string(2 * kMenuRecord, 'n'));
  start();
  EXPECT_EQ(door->wait(5000), 0);
  EXPECT_EQ(RaTree::read(tree.ra_dir() + "UserDoes.1"), "Ann\r\n");
  EXPECT_EQ(menu_file("TTMP01.MNU"), std::string(2 * kMenuRecord, 'n'));
  EXPECT_EQ(log().find("RA01"), std::string::npos) << log();
  EXPECT_EQ(RaTree::read(tree.exitinfo_path()).size(), 100u);
}

// ---- The hand-off file ----

// Whatever ends a run before its fallback is written, an earlier call's
// TTMP<node>.MNU does not stay for RA to carry out.
class EarlyEnd : public FaultTable {
 protected:
  void expect_earlier_hand_off_removed(support::Environment extra = {}, bool gone_at_once = false) {
    tree.file("RA/MENUS/TTMP02.MNU", std::string(3 * kMenuRecord, 'p'));  // a previous caller's
    extra["TAVISEL_NODE"] = "2";
    start(extra);
    if (!gone_at_once) read_until("\x01never", 2000);  // whatever the door says before it ends
    hang_up();
    EXPECT_NE(door->wait(10000), -1);
    const std::string left =
        fs::exists(tree.menu_dir() + "TTMP02.MNU") ? menu_file("TTMP02.MNU") : "";
    EXPECT_EQ(left.find('p'), std::string::npos) << "the earlier caller's choice is still there";
  }
};

TEST_F(EarlyEnd, EmptyMenuStack) {
  tree.exitinfo().menu_pointer(0);
  expect_earlier_hand_off_removed();
}

TEST_F(EarlyEnd, ShortCallerRecord) {
  tree.exitinfo().resize(100);
  expect_earlier_hand_off_removed();
}

TEST_F(EarlyEnd, NoCallerRecord) {
  tree.exitinfo_at(RaTree::Place::none);
  expect_earlier_hand_off_removed();
}

// Another program holds EXITINFO.BBS for reading: the door reads it, but the
// write before the menu fails and ends the run.
TEST_F(EarlyEnd, CallerRecordCannotBeWritten) {
  int held = -1;
  before_door = [&] {
    held = open(tree.exitinfo_path().c_str(), O_RDONLY | O_CLOEXEC);
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &fl), 0);
  };
  expect_earlier_hand_off_removed();
  // Said once, though the exit sequence tries the write again.
  const std::string said = "Unable to write C:\\NODE1\\EXITINFO.BBS back";
  const std::string logged = log();
  ASSERT_NE(logged.find(said), std::string::npos) << logged;
  EXPECT_EQ(logged.find(said, logged.find(said) + 1), std::string::npos) << logged;
  close(held);
}

TEST_F(EarlyEnd, NoSuchMenu) {
  tree.exitinfo().menu_stack(1, "GONE");
  expect_earlier_hand_off_removed();
}

TEST_F(EarlyEnd, TheCallerIsGoneAtStartUp) { expect_earlier_hand_off_removed({}, true); }

// The line the BBS names cannot be opened: a start-up refusal.
TEST_F(EarlyEnd, TheLineCannotBeOpened) {
  expect_earlier_hand_off_removed({{"TAVISEL_LINK", "fd:9"}});
}

// Where the earlier call's file cannot be removed, the sysop hears of it.
TEST_F(FaultTable, AnEarlierHandOffThatCannotBeRemovedIsLogged) {
  fs::create_directories(tree.menu_dir() + "TTMP02.MNU/x");  // no file to unlink
  tree.exitinfo().menu_pointer(0);
  start({{"TAVISEL_NODE", "2"}});
  hang_up();
  EXPECT_EQ(door->wait(10000), 0);
  EXPECT_NE(log().find("Cannot remove " + tree.menu_dir() + "TTMP02.MNU left by an earlier call"),
            std::string::npos)
      << log();
}

// A hand-off that cannot be put in place leaves RA the fallback it has, whole,
// and says why.
TEST_F(FaultTable, AHandOffThatCannotBeWrittenLeavesTheFallback) {
  start();
  ASSERT_TRUE(read_until("Alpha")) << received;
  const std::string fallback = menu_file("TTMP02.MNU");
  ASSERT_EQ(fallback.size(), 2 * kMenuRecord);
  // The door's new file cannot be made: its name is taken by a directory.
  const std::string fresh = tree.menu_dir() + "TTMP02.MNU.~" + std::to_string(door->pid());
  fs::create_directories(fresh + "/x");
  send("a");
  EXPECT_EQ(door->wait(), 0);
  EXPECT_EQ(menu_file("TTMP02.MNU"), fallback);
  EXPECT_NE(log().find("Unable to write " + tree.menu_dir() +
                       "TTMP02.MNU: cannot create a new file beside it: File exists"),
            std::string::npos)
      << log();
}

// SIGKILL at the menu leaves the fallback whole, and the next run starts clean.
TEST_F(FaultTable, SigkillThenRestart) {
  start();
  ASSERT_TRUE(read_until("Alpha")) << received;
  door->signal(SIGKILL);
  EXPECT_EQ(door->wait(5000), 128 + SIGKILL);
  const std::string fallback = menu_file("TTMP02.MNU");
  ASSERT_EQ(fallback.size(), 2 * kMenuRecord);
  EXPECT_EQ(fallback[kMenuRecord], 9);
  hang_up();
  received.clear();
  start();
  ASSERT_TRUE(read_until("Alpha")) << received;
  send("a");
  EXPECT_EQ(door->wait(), 0);
  EXPECT_EQ(menu_file("TTMP02.MNU").size(), 3 * kMenuRecord);
  for (const auto& e : fs::directory_iterator(tree.menu_dir()))
    EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
}

// ---- The caller record ----

// A caller record that cannot be written back is logged with RA's name for
// it; the caller never sees where it lies on the host; no false carrier loss.
TEST_F(FaultTable, AFailedWriteBackIsLoggedWithTheDosPath) {
  start();
  ASSERT_TRUE(read_until("Alpha")) << received;
  fs::remove(tree.exitinfo_path());
  fs::create_directory(tree.exitinfo_path());  // cannot be opened for writing
  send("a");
  EXPECT_EQ(door->wait(), 0);
  read_until("\x01never", 500);
  EXPECT_NE(received.find("Error while opening: C:\\NODE1\\EXITINFO.BBS (Write)"),
            std::string::npos)
      << received;
  EXPECT_EQ(received.find(tree.root()), std::string::npos);
  EXPECT_NE(log().find("Unable to write C:\\NODE1\\EXITINFO.BBS back"), std::string::npos) << log();
  EXPECT_EQ(log().find("Carrier lost."), std::string::npos) << log();
}

// An empty or 1-byte caller record on a remote node cannot be read: the run
// ends at once, however the caller or the BBS would end it.
class UnreadableRecord : public FaultTable {
 protected:
  // The door is under way, as a BBS would see it: its hang-up handler is in
  // place, or it has ended already. Before that a signal is the kernel's.
  static bool started_or_ended(pid_t pid) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      const std::string status = RaTree::read("/proc/" + std::to_string(pid) + "/status");
      const size_t state = status.find("State:\t"), caught = status.find("SigCgt:\t");
      if (state == std::string::npos || status.compare(state + 7, 1, "Z") == 0) return true;
      if (caught != std::string::npos &&
          (std::stoull(status.substr(caught + 8, 16), nullptr, 16) >> (SIGHUP - 1) & 1))
        return true;
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void expect_run_ends_at_once(size_t size, int end) {
    tree.exitinfo().resize(size);
    start();
    ASSERT_TRUE(started_or_ended(door->pid()));
    if (end)
      door->signal(end);
    else
      hang_up();
    ASSERT_EQ(door->wait(support::kHangGuardMs), 0) << "the door did not end with the call";
    EXPECT_EQ(RaTree::read(tree.exitinfo_path()).size(), size);  // nothing written back
  }
};

TEST_F(UnreadableRecord, EmptyAndTheCallerHangsUp) { expect_run_ends_at_once(0, 0); }
TEST_F(UnreadableRecord, OneByteAndSighup) { expect_run_ends_at_once(1, SIGHUP); }

// ---- Hang-ups and signals elsewhere in the call ----

// What every call that is gone must leave: the caller record whole, the
// fallback for RA, no activity file.
void expect_gone_call_tidied(const RaTree& tree) {
  EXPECT_EQ(RaTree::read(tree.exitinfo_path()).size(), 2363u);
  EXPECT_FALSE(fs::exists(tree.ra_dir() + "UserDoes.2"));
  const std::string ttmp = RaTree::read(tree.menu_dir() + "TTMP02.MNU");
  ASSERT_EQ(ttmp.size(), 2 * kMenuRecord);
  EXPECT_EQ(ttmp[kMenuRecord], 9);
}

TEST_F(FaultTable, AHangUpAsTheDoorStarts) {
  start();
  hang_up();  // before the door has sent a byte
  EXPECT_EQ(door->wait(5000), 0);
  EXPECT_EQ(RaTree::read(tree.exitinfo_path()).size(), 2363u);
  EXPECT_FALSE(fs::exists(tree.ra_dir() + "UserDoes.2"));
}

TEST_F(FaultTable, ASignalInTheMiddleOfAScreen) {
  screen = long_screen();
  start();
  ASSERT_TRUE(read_until("long screen")) << received.size();
  door->signal(SIGTERM);  // the door is still writing
  // That the output still queued is not waited for is shown by the exit
  // sequence's tests.
  EXPECT_EQ(door->wait(5000), 0);
  EXPECT_NE(log().find("Carrier lost."), std::string::npos) << log();
  expect_gone_call_tidied(tree);
}

// A node message waiting for the caller's Enter when the line goes: the
// call ends, and what was never shown stays for the next call.
TEST_F(FaultTable, AHangUpWhileANodeMessageWaitsForEnter) {
  tree.file("RA/Node2.RA", "\r\nFrom node 1\x01\r\nNot yet shown\r\n");
  start();
  ASSERT_TRUE(read_until("From node 1")) << received;
  hang_up();
  EXPECT_EQ(door->wait(5000), 0);
  EXPECT_NE(log().find("Carrier lost."), std::string::npos) << log();
  EXPECT_EQ(RaTree::read(tree.ra_dir() + "Node2.RA"), "Not yet shown\r\n");
}

// The caller hangs up at a line prompt (Ctrl-S, the line to send to).
TEST_F(FaultTable, AHangUpAtALinePrompt) {
  start();
  ASSERT_TRUE(read_until("Alpha")) << received;
  send("\x13");
  ASSERT_TRUE(read_until("enter the line number")) << received;
  hang_up();
  EXPECT_EQ(door->wait(5000), 0);
  EXPECT_NE(log().find("Carrier lost."), std::string::npos) << log();
  expect_gone_call_tidied(tree);
}

// ---- What is not a file ----

// A FIFO where one of RA's or the door's files should be holds nothing up:
// it is a file that cannot be read, with that file's own message, and the
// call still ends at once when the caller hangs up.
TEST_F(FaultTable, AFifoInAFilesPlaceIsAFileThatCannotBeRead) {
  struct Case {
    std::string file;
    std::string said;  // in RA's log, or on the caller's line when it starts with '>'
  } cases[] = {
      {"NODE1/EXITINFO.BBS", ""},
      {"RA/USERON.BBS", "USERON.BBS cannot be read"},
      {"RA/ENGLISH.RAL", "WARNING: Unable to open any .RAL file"},
      {"DOOR/MAINSCR.ANS", ">ANSI FILE NOT FOUND"},
      {"DOOR/TAVISEL.DAT", "Tavisel.DAT couldnt be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    received.clear();
    before_door = [&] {
      fs::remove(tree.root() + c.file);
      ASSERT_EQ(mkfifo((tree.root() + c.file).c_str(), 0600), 0);
    };
    start();
    if (c.said.rfind('>', 0) == 0) {
      EXPECT_TRUE(read_until(c.said.substr(1), 10000)) << received;
    } else if (!c.said.empty()) {
      // The hang-up comes once the door has said it: on a loaded machine a
      // fixed pause may end before the door has got that far.
      for (int i = 0; i < 200 && log().find(c.said) == std::string::npos; ++i) read_for(50);
    } else {
      read_until("\x01never", 1500);
    }
    hang_up();
    EXPECT_NE(door->wait(5000), -1) << "the door is held up";
    if (!c.said.empty() && c.said[0] != '>') {
      EXPECT_NE(log().find(c.said), std::string::npos) << log();
    }
    EXPECT_EQ(fs::status(tree.root() + c.file).type(), fs::file_type::fifo);
    fs::remove(tree.root() + c.file);
    fs::remove(tree.ra_dir() + "RA.LOG");
  }
}

// ---- Child programs ----

// A child program started from a screen (Ctrl-X, with CONFIG.RA's option):
// it records its descriptors and its number, then sleeps.
class ChildRun : public FaultTable {
 protected:
  void SetUp() override {
    FaultTable::SetUp();
    tree.config().u8(1496, 1);
    child_script("");
    screen = "\x1b[2J MAIN MENU\r\n\x18/bin/sh " + tree.root() + "DOOR/child.sh|";
  }
  // The child's script: first, then it records itself and sleeps.
  void child_script(const std::string& first) {
    tree.file("DOOR/child.sh", "#!/bin/sh\n" + first + "ls -l /proc/$$/fd > " + tree.root() +
                                   "fds\necho $$ > " + tree.root() + "pid.tmp\nmv " + tree.root() +
                                   "pid.tmp " + tree.root() + "pid\nexec sleep 120\n");
  }
  // Gone, or a zombie nobody has reaped yet.
  static bool alive(pid_t pid) {
    if (kill(pid, 0) != 0) return false;
    const std::string stat = RaTree::read("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    return paren == std::string::npos || stat.substr(paren + 2, 1) != "Z";
  }
  pid_t child_pid() {
    return waits_for_file(tree.root() + "pid") ? std::stoi(RaTree::read(tree.root() + "pid")) : -1;
  }

  // The call ends when the caller or the BBS ends it, long before the child
  // would end by itself; the child goes with it.
  void expect_call_ends_with_the_child(int end) {
    start();
    const pid_t pid = child_pid();
    ASSERT_GT(pid, 0);
    // The caller's socket is not the child's: no descriptor of it.
    const std::string fds = RaTree::read(tree.root() + "fds");
    EXPECT_EQ(fds.find(door_end), std::string::npos) << fds;
    if (end)
      door->signal(end);
    else
      hang_up();
    EXPECT_EQ(door->wait(support::kHangGuardMs), 0) << "the door waited for its child";
    EXPECT_FALSE(alive(pid)) << "the child is gone with the call";
    if (alive(pid)) kill(pid, SIGKILL);
    EXPECT_NE(log().find("Carrier lost."), std::string::npos) << log();
    EXPECT_EQ(RaTree::read(tree.exitinfo_path()).size(), 2363u);
  }
};

TEST_F(ChildRun, TheCallerHangsUp) { expect_call_ends_with_the_child(0); }
TEST_F(ChildRun, Sighup) { expect_call_ends_with_the_child(SIGHUP); }
TEST_F(ChildRun, Sigterm) { expect_call_ends_with_the_child(SIGTERM); }

// The child runs with the status line hidden; a call lost meanwhile gives
// RA back the page that was shown.
TEST_F(ChildRun, AHangUpGivesRaBackTheStatusPageThatWasShown) {
  tree.exitinfo().status_line(3);
  expect_call_ends_with_the_child(0);
  EXPECT_EQ(RaTree::read(tree.exitinfo_path())[2263], 3);
}

// Descendants of the child: one left in its group when the door is killed
// outright, and one that left the group with setsid at a hang-up, each go.
TEST_F(ChildRun, EveryDescendantGoesWhenTheDoorIsKilledOrTheCallerHangsUp) {
  for (const char* how : {"kill", "setsid"}) {
    SCOPED_TRACE(how);
    const bool killed = std::string(how) == "kill";
    const std::string gpid = tree.root() + "gpid";
    fs::remove(gpid);
    fs::remove(tree.root() + "pid");
    child_script(std::string(killed ? "sleep 30" : "setsid sleep 30") + " & echo $! > " + gpid +
                 "\n");
    start();
    ASSERT_GT(child_pid(), 0);
    ASSERT_TRUE(waits_for_file(gpid));
    const pid_t grandchild = std::stoi(RaTree::read(gpid));
    ASSERT_TRUE(alive(grandchild));
    if (killed) {
      door->signal(SIGKILL);
      EXPECT_EQ(door->wait(5000), 128 + SIGKILL);
    } else {
      hang_up();
      EXPECT_EQ(door->wait(8000), 0);
    }
    const auto end = Clock::now() + std::chrono::seconds(8);
    while (alive(grandchild) && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(alive(grandchild));
    if (alive(grandchild)) kill(grandchild, SIGKILL);
    hang_up();
  }
}

// A child deaf to SIGHUP and SIGTERM is killed; the call still ends.
TEST_F(ChildRun, AChildThatHoldsOnIsKilled) {
  child_script("trap '' HUP TERM\n");
  expect_call_ends_with_the_child(0);
}

}  // namespace FILE_LOCAL
}  // namespace

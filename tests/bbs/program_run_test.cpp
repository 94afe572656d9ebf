#include "bbs/program_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "bbs/call_watch.h"
#include "bbs/exit_sequence.h"
#include "door.h"
#include "platform/linux/fd_link.h"
#include "platform/linux/fork_runner.h"
#include "support/call_fixture.h"
#include "support/exitinfo_offsets.h"
#include "term/idle_wait.h"
#include "term/keys.h"
#include "term/std_output.h"

namespace {
namespace FILE_LOCAL {

using bbs_test::end_code;
using call_test::CallTest;
using support::RaTree;
using Words = std::vector<std::string>;

// A line that hands the child its own descriptors.
class HandingLink : public fakes::FakeLink {
 public:
  using FakeLink::FakeLink;
  int child_input_fd() const override { return 8; }
  int child_output_fd() const override { return 9; }
};

// What the child does to EXITINFO.BBS: a 16-bit field rewritten in place.
void poke_u16(const std::string& path, size_t offset, uint16_t value) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  const char bytes[] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
  f.write(bytes, 2);
}

class ProgramRunTest : public CallTest {
 protected:
  Door& d() { return door(); }
  Words argv(std::string_view command) { return bbs::expand_star_codes(d(), command).argv; }
  // Starts a remote call on a line that hands over its descriptors.
  void start_on_handing_line() {
    auto link = std::make_unique<HandingLink>(*td_->clock);
    td_->link = link.get();
    door().dev.link = std::move(link);
    start(9600);
  }
};

TEST_F(ProgramRunTest, StarCodes) {
  start(9600);
  env["COMSPEC"] = "/bin/bash";
  d().record.set_user_name("JOHN SMITH");
  d().record.set_user_record(-5);
  d().record.set_time_limit(45);
  d().call.node_number = 3;
  d().call.com_port = 2;
  d().call.ansi_mode = true;
  EXPECT_EQ(argv("prog *B *F *L *G *N *P *R *T *c"),
            (Words{"prog", "9600", "JOHN", "SMITH", "1", "3", "2", "-5", "45", "/bin/bash"}));
  EXPECT_EQ(argv("prog *f-*l *CX *Z ** a*"),
            (Words{"prog", "JOHN-SMITH", "/bin/bashX", "*Z", "**", "a*"}));
  d().call.ansi_mode = false;
  EXPECT_EQ(argv("prog *g"), (Words{"prog", "0"}));
  // Codes that put nothing in leave no word behind.
  bbs::ProgramCommand cmd = bbs::expand_star_codes(d(), "prog *A *D *! *0 *1 x*H *M *#");
  EXPECT_EQ(cmd.argv, (Words{"prog", "x"}));
  EXPECT_TRUE(cmd.keep_port);
  EXPECT_TRUE(cmd.swap);
  EXPECT_TRUE(cmd.clear_chat);
  EXPECT_FALSE(bbs::expand_star_codes(d(), "prog").keep_port);
  // Leading and repeated blanks change nothing.
  EXPECT_EQ(argv("   prog   a  "), (Words{"prog", "a"}));
  EXPECT_TRUE(argv("  ").empty());
}

TEST_F(ProgramRunTest, NamesWithOneWordOrManyStayOneWord) {
  start();
  const std::pair<std::string, Words> cases[] = {
      {"SYSOP", {"greet", "SYSOP", "SYSOP"}},
      {"ANN VAN DER BERG", {"greet", "ANN", "VAN DER BERG"}},
      // Nothing in a name is taken as a code, a word break or a shell's syntax.
      {"*C $(reboot); rm -rf /", {"greet", "*C", "$(reboot); rm -rf /"}},
  };
  for (const auto& [name, words] : cases) {
    d().record.set_user_name(name);
    EXPECT_EQ(argv("greet *F *L"), words) << name;
  }
}

TEST_F(ProgramRunTest, InsertedTextIsCutTo40ButNotTheCommandProcessor) {
  start();
  d().record.set_user_name("A " + std::string(33, 'L'));
  d().call.node_number = 7;
  std::string shell = "/opt/a/very/long/path/to/the/sysops/own/shell/of/choice";
  env["COMSPEC"] = shell;
  EXPECT_EQ(argv("*C *L"), (Words{shell, std::string(33, 'L')}));
  d().record.set_user_name(std::string(35, 'F'));
  EXPECT_EQ(argv("x *F"), (Words{"x", std::string(35, 'F')}));
}

TEST_F(ProgramRunTest, CommandProcessorFallsBackToShellThenBinSh) {
  start();
  env["SHELL"] = "/bin/zsh";
  env["COMSPEC"] = "/bin/ksh";
  EXPECT_EQ(bbs::command_processor(d()), "/bin/ksh");
  env["COMSPEC"] = "";
  EXPECT_EQ(bbs::command_processor(d()), "/bin/zsh");
  env.erase("SHELL");
  EXPECT_EQ(bbs::command_processor(d()), "/bin/sh");
}

TEST_F(ProgramRunTest, TheRecordGoesOutBeforeAndComesBackAfter) {
  start();
  d().record.set_time_limit(33);
  d().record.set_wants_chat(true);
  runner_->during_run = [&](const platform::ProcessSpec& child) {
    EXPECT_EQ(RaTree::read_u16(tree.exitinfo_path(), support::exitinfo::kTimeLimit), 33);
    EXPECT_TRUE(d().call.time_frozen);
    EXPECT_EQ(child.cwd, tree.start_dir());
    poke_u16(tree.exitinfo_path(), support::exitinfo::kTimeLimit, 77);
    poke_u16(tree.exitinfo_path(), support::exitinfo::kSecurity, 250);
  };
  bbs::run_program(d(), "tool *#");
  EXPECT_EQ(d().record.time_limit(), 77);
  EXPECT_EQ(d().record.security(), 250);
  EXPECT_FALSE(d().record.wants_chat());
  EXPECT_FALSE(d().call.time_frozen);
  // Without "*#" the request stays.
  d().record.set_wants_chat(true);
  runner_->during_run = nullptr;
  bbs::run_program(d(), "tool");
  EXPECT_TRUE(d().record.wants_chat());
}

// Start-up's held directory listings go once a program runs or the door
// waits: what another program adds meanwhile is found.
TEST_F(ProgramRunTest, HeldListingsGoWhenAProgramRunsOrTheDoorWaits) {
  start();
  const std::string message = tree.ra_dir() + "Node1.RA";
  struct Case {
    const char* what;
    bool by_the_child;
    std::function<void()> passes;
  };
  const Case cases[] = {
      {"a program run", true, [&] { bbs::run_program(d(), "tool"); }},
      {"a wait for input", false, [&] { term::idle_wait(d(), 0); }},
      {"a sleep", false, [&] { term::idle_sleep(d(), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(message);
    d().fs.hold_listings();
    EXPECT_FALSE(d().fs.exists(tree.dos_ra_dir() + "NODE1.RA"));
    runner_->during_run = [&](const platform::ProcessSpec&) { std::ofstream(message) << "hi"; };
    if (!c.by_the_child) std::ofstream(message) << "hi";  // another node, meanwhile
    c.passes();
    EXPECT_TRUE(d().fs.exists(tree.dos_ra_dir() + "NODE1.RA"));
  }
}

TEST_F(ProgramRunTest, TimeInTheProgramIsNeitherChargedNorIdle) {
  start(9600);
  bbs::call_watch_step(d());
  runner_->during_run = [&](const platform::ProcessSpec&) { td_->clock->advance_ms(20 * 60000); };
  bbs::run_program(d(), "game");
  // Two and a half minutes after the run: charged for those only, and no
  // warning for the twenty minutes in the game.
  td_->link->sent.clear();
  td_->link->arrive("k", now_ms() + 150000);
  EXPECT_EQ(term::read_key(d()), 'k');
  EXPECT_EQ(d().record.time_limit(), 58);
  EXPECT_EQ(td_->link->sent.find("inactivity"), std::string::npos);
}

TEST_F(ProgramRunTest, WithoutStarHThePortIsReleasedAndTheChildGetsTheConsole) {
  start_on_handing_line();
  runner_->during_run = [&](const platform::ProcessSpec& child) {
    EXPECT_TRUE(td_->link->closed);
    EXPECT_EQ(child.stdin_fd, -1);  // headless: the door's own descriptors
    EXPECT_EQ(child.stdout_fd, -1);
  };
  bbs::run_program(d(), "sz file");
  ASSERT_EQ(runner_->runs.size(), 1u);
  EXPECT_TRUE(td_->link->opened);  // taken again afterwards
}

TEST_F(ProgramRunTest, StarHHandsTheLineToTheChild) {
  start_on_handing_line();
  td_->link->sent.clear();
  runner_->during_run = [&](const platform::ProcessSpec& child) {
    EXPECT_FALSE(td_->link->closed);
    EXPECT_GE(td_->link->drains, 1);  // the door's output went out first
    EXPECT_EQ(child.stdin_fd, 8);
    EXPECT_EQ(child.stdout_fd, 9);
    EXPECT_EQ(child.argv, (Words{"door", "1"}));
  };
  bbs::run_program(d(), "door *H *N");
  EXPECT_EQ(runner_->runs.size(), 1u);
}

// On the real line and runner: the child writes to the caller after what the
// door had written.
TEST_F(ProgramRunTest, StarHChildWritesToTheCallersLine) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  door().dev.link = std::make_unique<platform::FdLink>(in[0], out[1]);
  td_->link = nullptr;
  start(9600);
  d().dev.runner = platform::make_fork_runner();
  d().dev.link->send(std::string_view("door:"));
  bbs::run_program(d(), "printf *N*H");
  d().dev.link->close();
  for (int fd : {in[1], out[1], in[0]}) close(fd);
  std::string got;
  char buffer[64];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  close(out[0]);
  ASSERT_GE(got.size(), 6u);
  EXPECT_EQ(got.substr(got.size() - 6), "door:1");
}

// Ctrl-X in a text runs its command with the local screen saved, cleared and
// put back; the caller's screen is not touched.
TEST_F(ProgramRunTest, ATextCodeCommandRunsThroughTheRunner) {
  tree.config().u8(1496, 1);
  start(9600);
  d().screen.put(5, 3, {'Z', 0x1E});
  td_->link->sent.clear();
  runner_->during_run = [&](const platform::ProcessSpec&) { EXPECT_EQ(row_text(3, 5, 5), " "); };
  term::std_write(d(),
                  "\x18"
                  "bulletin *N *F|");
  ASSERT_EQ(runner_->runs.size(), 1u);
  EXPECT_EQ(runner_->runs[0].argv, (Words{"bulletin", "1", "Joe"}));
  EXPECT_EQ(d().screen.at(5, 3), (platform::Cell{'Z', 0x1E}));
  EXPECT_EQ(sent(), "");
}

TEST_F(ProgramRunTest, DosPathsGoThroughTheDriveMap) {
  start();
  bbs::run_program(d(), "C:\\RA\\Tool.sh *N");
  ASSERT_EQ(runner_->runs.size(), 1u);
  EXPECT_EQ(runner_->runs[0].argv, (Words{tree.root() + "RA/Tool.sh", "1"}));
}

TEST_F(ProgramRunTest, AProgramThatDoesNotStartChangesNothingVisible) {
  start(9600);
  runner_->exit_status = -1;
  td_->link->sent.clear();
  bbs::run_program(d(), "missing-program");
  EXPECT_EQ(sent(), "");
  EXPECT_FALSE(d().call.time_frozen);
  EXPECT_TRUE(td_->link->opened);
  bbs::run_program(d(), "   ");  // no program at all: nothing is run
  EXPECT_EQ(runner_->runs.size(), 1u);
}

// A hang-up that comes while the child runs ends the call once it is back;
// what the child wrote to EXITINFO.BBS is what goes back to RA.
TEST_F(ProgramRunTest, AHangUpDuringTheRunLosesNothing) {
  start(9600);
  bool signalled = false;
  d().dev.hangup_requested = [&] { return signalled; };
  runner_->during_run = [&](const platform::ProcessSpec&) {
    poke_u16(tree.exitinfo_path(), support::exitinfo::kTimeLimit, 91);
    signalled = true;
  };
  int code = end_code([&] {
    bbs::run_program(d(), "tool");
    term::read_key(d());
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(bbs::door_exit_sequence(d(), code, nullptr), 0);
  EXPECT_EQ(RaTree::read_u16(tree.exitinfo_path(), support::exitinfo::kTimeLimit), 91);
  EXPECT_NE(log().find("Carrier lost."), std::string::npos);
}

// The call is watched while the child runs: a hang-up or a signal ends it at
// once, the child's group is hung up on, then terminated, then killed.
struct WatchCase {
  const char* what;
  bool by_signal;
  std::vector<fakes::FakeRunner::Stop> ends_on;
  std::vector<std::pair<fakes::FakeRunner::Stop, uint64_t>> stops;  // after the hang-up
};
void PrintTo(const WatchCase& c, std::ostream* os) { *os << c.what; }

class ProgramRunWatch : public ProgramRunTest, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(ProgramRunWatch, TheCallIsWatchedWhileTheChildRuns) {
  const WatchCase& c = GetParam();
  start(9600);
  runner_->clock = td_->clock;
  runner_->runs_for_ms = 3600 * 1000;  // an hour, unless stopped
  runner_->ends_on = c.ends_on;
  const uint64_t gone = now_ms() + 2000;
  if (c.by_signal)
    d().dev.hangup_requested = [&] { return now_ms() >= gone; };
  else
    td_->link->drop_carrier_at(gone);
  EXPECT_EQ(end_code([&] { bbs::run_program(d(), "tool"); }), 0);
  ASSERT_EQ(runner_->stops.size(), c.stops.size());
  for (size_t i = 0; i < c.stops.size(); ++i) {
    EXPECT_EQ(runner_->stops[i].first, c.stops[i].first) << i;
    // Noticed within the Waiter's one-second look, escalated on time.
    EXPECT_GE(runner_->stops[i].second, gone + c.stops[i].second) << i;
    EXPECT_LE(runner_->stops[i].second, gone + c.stops[i].second + 1000) << i;
  }
  EXPECT_NE(log().find("Carrier lost."), std::string::npos);
}

using Stop = fakes::FakeRunner::Stop;
INSTANTIATE_TEST_SUITE_P(
    Ends, ProgramRunWatch,
    ::testing::Values(WatchCase{"line drops", false, {Stop::hang_up}, {{Stop::hang_up, 0}}},
                      WatchCase{"SIGHUP", true, {Stop::hang_up}, {{Stop::hang_up, 0}}},
                      WatchCase{
                          "child holds on",
                          false,
                          {Stop::kill},
                          {{Stop::hang_up, 0}, {Stop::terminate, 1000}, {Stop::kill, 3000}}}));

}  // namespace FILE_LOCAL
}  // namespace

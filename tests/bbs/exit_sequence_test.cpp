#include "bbs/exit_sequence.h"

#include <filesystem>

#include "bbs/caller_record_io.h"
#include "bbs/start_up.h"
#include "door.h"
#include "support/bbs_fixture.h"
#include "support/exitinfo_offsets.h"

namespace {
namespace FILE_LOCAL {

using bbs_test::BbsTest;
using support::RaTree;

class ExitSequenceTest : public BbsTest {
 protected:
  // A door started on a tree, as the program entry leaves it.
  void start() {
    tree.exitinfo().user_name("Joe Caller").time_limit(60).status_line(3);
    write_tree();
    bbs::door_start_up(door());
    clear_console();
  }
  std::string file() const { return RaTree::read(tree.exitinfo_path()); }
  bool in_start_dir() const {
    return std::filesystem::equivalent(std::filesystem::current_path(), tree.start_dir());
  }
};

TEST_F(ExitSequenceTest, WritesTheRecordBackWithTheCurrentStatusPage) {
  start();
  door().record.set_time_limit(17);
  td_->clock->advance_ms(5 * 60 * 1000);
  EXPECT_EQ(bbs::door_exit_sequence(door(), 0, nullptr), 0);
  EXPECT_EQ(RaTree::read_u16(tree.exitinfo_path(), support::exitinfo::kTimeLimit), 17);
  EXPECT_EQ(RaTree::read_u8(tree.exitinfo_path(), support::exitinfo::kStatusLine),
            3);  // not the blank page 10
  EXPECT_EQ(RaTree::read_str(tree.exitinfo_path(), 1307), "14:35");
  EXPECT_TRUE(door().call.exitinfo_written);
  EXPECT_FALSE(door().device.installed);
  EXPECT_FALSE(td_->link->closed);  // a local call has no port to release
  EXPECT_EQ(speaker_->silenced, 1);
  EXPECT_TRUE(in_start_dir());
  EXPECT_EQ(console(), "");
}

TEST_F(ExitSequenceTest, RemoteCallDrainsAndReleasesThePort) {
  tree.exitinfo().baud(9600);
  tree.dorinfo_port(1);
  start();
  ASSERT_TRUE(td_->link->opened);
  EXPECT_EQ(bbs::door_exit_sequence(door(), 0, nullptr), 0);
  EXPECT_GE(td_->link->drains, 1);
  EXPECT_TRUE(td_->link->closed);
  EXPECT_FALSE(door().device.installed);
  EXPECT_TRUE(door().call.exitinfo_written);
}

TEST_F(ExitSequenceTest, CarrierGoneNothingIsDrained) {
  tree.exitinfo().baud(9600);
  tree.dorinfo_port(1);
  start();
  td_->link->drop_carrier_at(0);
  EXPECT_EQ(bbs::door_exit_sequence(door(), 0, nullptr), 0);
  EXPECT_EQ(td_->link->drains, 0);
  EXPECT_TRUE(td_->link->closed);
}

// A hang-up signal is the BBS ending the call: it kills the door soon after,
// so nothing waits for output a caller who is gone may never take.
TEST_F(ExitSequenceTest, AHangUpSignalIsNotDrained) {
  tree.exitinfo().baud(9600);
  tree.dorinfo_port(1);
  start();
  door().dev.hangup_requested = [] { return true; };
  EXPECT_EQ(bbs::door_exit_sequence(door(), 0, nullptr), 0);
  EXPECT_EQ(td_->link->drains, 0);
  EXPECT_TRUE(td_->link->closed);
  EXPECT_TRUE(door().call.exitinfo_written);
}

TEST_F(ExitSequenceTest, RunTimeErrorStillWritesTheRecordBack) {
  start();
  door().record.set_time_limit(5);
  platform::RunTimeError error{100, 100};
  EXPECT_EQ(bbs::door_exit_sequence(door(), 100, &error), 100);
  EXPECT_EQ(RaTree::read_u16(tree.exitinfo_path(), support::exitinfo::kTimeLimit), 5);
  EXPECT_NE(RaTree::read(tree.ra_dir() + "RA.LOG")
                .find(" Runtime error 100 at 0000:0064 within door, back to the BBS.\r\n"),
            std::string::npos);
}

TEST_F(ExitSequenceTest, AnOrdinaryEndLogsNoRunTimeError) {
  start();
  EXPECT_EQ(bbs::door_exit_sequence(door(), 254, nullptr), 254);
  EXPECT_EQ(RaTree::read(tree.ra_dir() + "RA.LOG").find("Runtime error"), std::string::npos);
}

TEST_F(ExitSequenceTest, RunTimeErrorLogLine) {
  EXPECT_EQ(bbs::run_time_error_line(100, 100),
            "Runtime error 100 at 0000:0064 within door, back to the BBS.");
  EXPECT_EQ(bbs::run_time_error_line(2, 0x1234ABCD),
            "Runtime error 2 at 1234:ABCD within door, back to the BBS.");
}

TEST_F(ExitSequenceTest, RunsOnce) {
  start();
  EXPECT_EQ(bbs::door_exit_sequence(door(), 0, nullptr), 0);
  std::filesystem::remove(tree.exitinfo_path());
  std::filesystem::current_path(tree.root());
  // A second run would fail the write-back and change directory again.
  EXPECT_EQ(bbs::door_exit_sequence(door(), 7, nullptr), 7);
  EXPECT_EQ(console(), "");
  EXPECT_EQ(speaker_->silenced, 1);
  EXPECT_FALSE(in_start_dir());
}

// A failed write-back ends the program with 0; it is reported, never thrown
// out of the sequence, and the tidy-up after it still happens.
TEST_F(ExitSequenceTest, FailedWriteBackIsReportedAndTheRestStillRuns) {
  start();
  const std::string before = file();
  platform::OpenResult other =
      door().fs.open(tree.exitinfo_path(), platform::Access::read, platform::Share::deny_write);
  ASSERT_TRUE(other);
  door().record.set_time_limit(3);
  EXPECT_EQ(bbs::door_exit_sequence(door(), 254, nullptr), 0);
  // The door device is still standard output at the write-back.
  EXPECT_NE(screen_text().find("Error while opening: "), std::string::npos);
  EXPECT_NE(screen_text().find("Please check this out and run again."), std::string::npos);
  EXPECT_EQ(door().screen.bells, 0);  // BEL is Ctrl-G: it rings at the caller's end only
  EXPECT_EQ(file(), before);
  EXPECT_EQ(speaker_->silenced, 1);
  EXPECT_TRUE(in_start_dir());
}

// A step that fails for a reason of its own is named on the console and in
// RA's log, and the steps after it still run.
TEST_F(ExitSequenceTest, AFailingStepIsReportedAndTheRestStillRuns) {
  start();
  speaker_->fail = true;
  EXPECT_EQ(bbs::door_exit_sequence(door(), 0, nullptr), 0);
  const std::string report = "Exit sequence: speaker silence failed: speaker device gone";
  EXPECT_NE(screen_text().find(report), std::string::npos) << screen_text();
  EXPECT_NE(RaTree::read(tree.ra_dir() + "RA.LOG").find(report), std::string::npos);
  EXPECT_TRUE(in_start_dir());
}

// Start-up ended at the read of EXITINFO.BBS: nothing is written back.
TEST_F(ExitSequenceTest, RecordNeverLoadedIsNotWritten) {
  tree.exitinfo_at(RaTree::Place::none);
  write_tree();
  int code = bbs_test::end_code([&] { bbs::door_start_up(door()); });
  ASSERT_EQ(code, 0);
  clear_console();
  EXPECT_EQ(bbs::door_exit_sequence(door(), code, nullptr), 0);
  EXPECT_EQ(console(), "");
  EXPECT_FALSE(std::filesystem::exists(tree.exitinfo_path()));
  EXPECT_EQ(speaker_->silenced, 1);
  EXPECT_TRUE(in_start_dir());
}

TEST_F(ExitSequenceTest, BeforeStartUpOnlyTheLastStepRuns) {
  write_tree();
  // Loaded but never started: the record must not be written.
  door().call.exitinfo_path = tree.exitinfo_path();
  door().call.exitinfo_loaded = true;
  door().record.set_time_limit(44);
  const std::string before = file();
  EXPECT_EQ(bbs::door_exit_sequence(door(), 0, nullptr), 0);
  EXPECT_EQ(file(), before);
  EXPECT_FALSE(door().call.exitinfo_written);
  EXPECT_EQ(speaker_->silenced, 1);
  EXPECT_TRUE(in_start_dir());
}

TEST_F(ExitSequenceTest, RefusedStartUpEndsWithOnlyTheLastStep) {
  tree.config_at(RaTree::Place::none);
  write_tree();
  int code = bbs_test::end_code([&] { bbs::door_start_up(door()); });
  ASSERT_EQ(code, 0);
  const std::string before = file();
  EXPECT_EQ(bbs::door_exit_sequence(door(), code, nullptr), 0);
  EXPECT_EQ(file(), before);
  EXPECT_EQ(speaker_->silenced, 1);
}

}  // namespace FILE_LOCAL
}  // namespace

#include "bbs/node_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "bbs/shared_files.h"
#include "bbs/system_log.h"
#include "door.h"
#include "support/language_files.h"
#include "support/node_fixtures.h"
#include "support/temp_dir.h"
#include "support/test_door.h"

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;

// Node 3 of a multi-line system on drive C: RA in C:\RA, semaphores in C:\SEM.
// Tuesday 22 December 2026, 14:30.
class NodeFilesTest : public ::testing::Test {
 protected:
  NodeFilesTest() {
    fs::create_directories(tmp_.path() / "RA");
    fs::create_directories(tmp_.path() / "SEM");
    t_ = support::make_test_door();
    door().fs = platform::DosFs({{'C', tmp_.path().string()}});
    door().layer.ra_dir = "C:\\RA\\";
    door().call.node_number = 3;
    config(support::ConfigImage().multi_line(true).semaphore_path("C:\\SEM"));
  }
  Door& door() { return **t_; }
  void config(const support::ConfigImage& image) {
    support::node::load(door().config.bytes, image.bytes);
  }
  fs::path host(const std::string& rel) { return tmp_.path() / rel; }
  std::string read(const std::string& rel) { return support::read_file(host(rel)); }
  void write(const std::string& rel, std::string_view bytes) {
    support::write_file(host(rel), bytes);
  }
  void at(int hour, int minute, int weekday = 2) {
    t_->clock->set_time({2026, 12, 20 + weekday, hour, minute, 0, 0, weekday});
  }

  support::TempDir tmp_;
  std::unique_ptr<support::TestDoor> t_;
};

// ---- Activity file ----

TEST_F(NodeFilesTest, ActivityTextIsOneLineOfAtMost70CharactersInTheSemaphoreDirectory) {
  bbs::set_activity_text(door(), "Using a door");
  EXPECT_EQ(read("SEM/UserDoes.3"), "Using a door\r\n");
  const std::string long_text(75, 'x');
  bbs::set_activity_text(door(), long_text);  // overwrites, cut to 70
  EXPECT_EQ(read("SEM/UserDoes.3"), std::string(70, 'x') + "\r\n");
  bbs::set_activity_text(door(), "short");  // nothing of the longer text stays
  EXPECT_EQ(read("SEM/UserDoes.3"), "short\r\n");
  bbs::remove_activity_file(door());
  EXPECT_FALSE(fs::exists(host("SEM/UserDoes.3")));
  bbs::remove_activity_file(door());  // nothing there: no harm
}

TEST_F(NodeFilesTest, ActivityFileGoesToRaWithoutASemaphorePathAndNowhereOnASingleLine) {
  config(support::ConfigImage().multi_line(true).semaphore_path(""));
  EXPECT_EQ(bbs::sem_dir(door()), "C:\\RA\\");
  bbs::set_activity_text(door(), "here");
  EXPECT_EQ(read("RA/UserDoes.3"), "here\r\n");

  // A single-line system writes none, but still removes one left behind.
  config(support::ConfigImage().multi_line(false).semaphore_path("C:\\SEM\\"));
  EXPECT_EQ(bbs::sem_dir(door()), "C:\\SEM\\");
  bbs::set_activity_text(door(), "single");
  EXPECT_FALSE(fs::exists(host("SEM/UserDoes.3")));
  write("SEM/UserDoes.3", "stale\r\n");
  bbs::remove_activity_file(door());
  EXPECT_FALSE(fs::exists(host("SEM/UserDoes.3")));

  // A semaphore directory that is not there: nothing written, nothing thrown.
  config(support::ConfigImage().multi_line(true).semaphore_path("C:\\GONE"));
  bbs::set_activity_text(door(), "lost");
  EXPECT_FALSE(fs::exists(host("GONE")));
}

// ---- USERON.BBS ----

TEST_F(NodeFilesTest, UseronWriteBackReplacesOnlyThisCallersRecord) {
  using support::UseronEntry;
  const std::string before = support::node::useron_file({
      {"Line One", 1, "one", 2400, "Assen", 0, 0, ""},
      {"Old Name", 2, "old", 9600, "Old City", 3, 8, "Gaming"},
      {"Line Three", 3, "three", 14400, "Emmen", 2, 0, ""},
  });
  write("RA/USERON.BBS", before);
  // The record as start-up found it, then the caller's data changed meanwhile.
  support::node::load(door().call.useron_record.bytes, before.substr(214, 214));
  door().call.useron_index = 1;
  support::node::load(
      door().record.bytes,
      support::ExitInfoImage().user_name("New Name").handle("newbie").location("Zwolle").bytes);
  EXPECT_TRUE(bbs::write_useron_record(door()));

  // Name, handle and city are replaced; every other byte, the rest of the
  // longer old texts included, stays as it was.
  std::string expected = before;
  support::put_bytes(expected, 214 + 0, "\x08New Name");
  support::put_bytes(expected, 214 + 36, "\x06newbie");
  support::put_bytes(expected, 214 + 75, "\x06Zwolle");
  EXPECT_EQ(read("RA/USERON.BBS"), expected);
}

TEST_F(NodeFilesTest, UseronIsNotWrittenWithoutARecordOrAFile) {
  write("RA/USERON.BBS", support::node::useron_file({{"Someone", 1}}));
  door().call.useron_index = -1;  // start-up found no entry for this caller
  EXPECT_FALSE(bbs::write_useron_record(door()));
  EXPECT_EQ(read("RA/USERON.BBS"), support::node::useron_file({{"Someone", 1}}));

  fs::remove(host("RA/USERON.BBS"));
  door().call.useron_index = 0;
  EXPECT_FALSE(bbs::write_useron_record(door()));
  EXPECT_FALSE(fs::exists(host("RA/USERON.BBS")));  // never created
}

// ---- Paging ----

TEST_F(NodeFilesTest, PagingStatusComesFromTheFirstLineOfPageStat) {
  const struct {
    const char* file;  // nullptr: no PageStat.RA
    int status;
  } cases[] = {
      {nullptr, 1}, {"2\r\n", 2}, {"3\r\nrest\r\n", 3}, {" 3 \r\n", 3}, {"1", 1},
      {"", 1},      {"x\r\n", 1}, {"3x\r\n", 1},        {"7\r\n", 7},   {"99999999999\r\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(none)");
    fs::remove(host("RA/PAGESTAT.RA"));
    if (c.file) write("RA/PAGESTAT.RA", c.file);
    EXPECT_EQ(bbs::read_paging_status(door()), c.status);
  }
}

TEST_F(NodeFilesTest, PagingAllowedByStatusAndByTheConfiguredHours) {
  // Tuesday 22:00 to 06:00 (over midnight); Wednesday 09:00 to 17:00;
  // Thursday 10:00 to 10:00.
  config(support::ConfigImage()
             .multi_line(true)
             .paging_hours(2, "22:00", "06:00")
             .paging_hours(3, "09:00", "17:00")
             .paging_hours(4, "10:00", "10:00"));
  const struct {
    const char* file;
    int weekday, hour, minute;
    bool allowed;
  } cases[] = {
      {"2\r\n", 2, 23, 15, false},
      {"3\r\n", 2, 12, 0, true},
      {"1\r\n", 2, 23, 15, true},
      {"1\r\n", 2, 5, 59, true},
      {"1\r\n", 2, 12, 0, false},
      {"1\r\n", 2, 22, 0, false},
      {"1\r\n", 2, 6, 0, false},
      {"1\r\n", 3, 12, 0, true},
      {"1\r\n", 3, 9, 0, false},
      {"1\r\n", 3, 17, 0, false},
      {"1\r\n", 3, 23, 15, false},
      {"1\r\n", 4, 10, 0, false},
      {"1\r\n", 4, 10, 1, true},
      {"1\r\n", 4, 9, 59, true},
      // Statuses the check does not know page by the hours, as 1 does.
      {"0\r\n", 2, 23, 15, true},
      {"7\r\n", 2, 12, 0, false},
      {"-3\r\n", 3, 12, 0, true},
      {nullptr, 2, 23, 15, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.file ? c.file : "(none)") << " day " << c.weekday << " "
                                    << c.hour << ":" << c.minute);
    fs::remove(host("RA/PAGESTAT.RA"));
    if (c.file) write("RA/PAGESTAT.RA", c.file);
    at(c.hour, c.minute, c.weekday);
    EXPECT_EQ(bbs::paging_allowed_now(door()), c.allowed);
  }
}

TEST_F(NodeFilesTest, PagingStatusIsWrittenAsANumberAndALineEnd) {
  write("RA/PAGESTAT.RA", "1\r\nold second line\r\n");
  EXPECT_TRUE(bbs::write_paging_status(door(), 3));
  EXPECT_EQ(read("RA/PAGESTAT.RA"), "3\r\n");
  EXPECT_EQ(bbs::read_paging_status(door()), 3);

  // RA's directory gone: the failure is reported and nothing else changes.
  door().layer.ra_dir = "C:\\NOWHERE\\";
  EXPECT_FALSE(bbs::write_paging_status(door(), 2));
  EXPECT_EQ(bbs::read_paging_status(door()), 1);
  EXPECT_FALSE(fs::exists(host("NOWHERE")));
}

// ---- Node message file ----

TEST_F(NodeFilesTest, NodeMessagesAreAppendedInRasLayout) {
  support::node::load(door().record.bytes,
                      support::ExitInfoImage().user_name("Piet\x07 Pieters").bytes);
  const std::string first = std::string("\r\n\r\n") +
                            "\x0b]497 Piet Pieters \x0b]496 3:\r\n"
                            "\"Hello `there\"\r\n"
                            "\r\n"
                            "\x0b]258\x01\r\n";
  EXPECT_TRUE(bbs::append_node_message(door(), 12, "Hello `there"));
  EXPECT_EQ(read("SEM/Node12.RA"), first);
  // A control character typed or named never reaches the file.
  EXPECT_TRUE(bbs::append_node_message(door(), 12, "Bye\x18 now"));
  EXPECT_EQ(read("SEM/Node12.RA"), first +
                                       "\r\n\r\n\x0b]497 Piet Pieters \x0b]496 3:\r\n"
                                       "\"Bye now\"\r\n\r\n\x0b]258\x01\r\n");
}

TEST_F(NodeFilesTest, NodeMessageThatCannotBeStoredIsReportedAsNotSent) {
  config(support::ConfigImage().multi_line(true).semaphore_path("C:\\GONE"));
  EXPECT_FALSE(bbs::append_node_message(door(), 2, "lost"));
  EXPECT_FALSE(fs::exists(host("GONE")));
}

// Another node holding the file is waited for, two seconds at most; nothing
// of its content is lost either way.
TEST_F(NodeFilesTest, AHeldMessageFileIsWaitedForABoundedTime) {
  for (uint64_t release_ms : {uint64_t{500}, uint64_t{60000}}) {
    SCOPED_TRACE(release_ms);
    write("SEM/Node4.RA", "theirs\r\n");
    auto held = door().fs.open("C:\\SEM\\Node4.RA", platform::Access::read_write,
                               platform::Share::deny_all);
    ASSERT_TRUE(held);
    const uint64_t start = t_->clock->monotonic_ms();
    t_->waiter->on_wait = [&] {
      if (t_->clock->monotonic_ms() - start >= release_ms) held.file.close();
    };
    const bool sent = bbs::append_node_message(door(), 4, "mine");
    const uint64_t waited = t_->clock->monotonic_ms() - start;
    t_->waiter->on_wait = nullptr;
    const std::string file = read("SEM/Node4.RA");
    EXPECT_EQ(file.rfind("theirs\r\n", 0), 0u);
    if (release_ms < bbs::kNodeFileWaitMs) {
      EXPECT_TRUE(sent);
      EXPECT_NE(file.find("\"mine\""), std::string::npos);
      EXPECT_LT(waited, 1000u);
    } else {
      EXPECT_FALSE(sent);
      EXPECT_EQ(file, "theirs\r\n");
      EXPECT_GE(waited, 2000u);
      EXPECT_LT(waited, 2100u);
    }
  }
}

// ---- System log ----

// Another node holding RA's log is waited for, a second at most: a line is
// given up only then, and the sysop hears of it.
TEST_F(NodeFilesTest, AHeldLogIsWaitedForABoundedTime) {
  config(support::ConfigImage().log_file("C:\\RA\\RA.LOG"));
  for (uint64_t release_ms : {uint64_t{300}, uint64_t{60000}}) {
    SCOPED_TRACE(release_ms);
    at(14, 7);
    write("RA/RA.LOG", "theirs\r\n");
    auto held =
        door().fs.open("C:\\RA\\RA.LOG", platform::Access::read_write, platform::Share::deny_all);
    ASSERT_TRUE(held);
    const uint64_t start = t_->clock->monotonic_ms();
    t_->waiter->on_wait = [&] {
      if (t_->clock->monotonic_ms() - start >= release_ms) held.file.close();
    };
    bbs::log_line(door(), "Carrier lost.");
    t_->waiter->on_wait = nullptr;
    held.file.close();
    const std::string log = read("RA/RA.LOG");
    const bool given_up = t_->console.str().find("RA's log C:\\RA\\RA.LOG") != std::string::npos;
    if (release_ms < 1000) {
      EXPECT_EQ(log, "theirs\r\n> 22-Dec 14:07:00 RA03 Carrier lost.\r\n");
      EXPECT_FALSE(given_up);
    } else {
      EXPECT_EQ(log, "theirs\r\n");
      EXPECT_TRUE(given_up) << t_->console.str();
    }
  }
}

// A log line is whole or not there: one cut short by a full disk is taken
// back, the sysop is told, and the next line starts on a line of its own.
TEST_F(NodeFilesTest, ALogLineThatDoesNotFitIsTakenBack) {
  at(14, 7);
  config(support::ConfigImage().log_file("C:\\RA\\RA.LOG"));
  write("RA/RA.LOG", std::string(100, 'x') + "\r\n");
  // A file size limit stands in for a full disk: the write stops part-way.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit limited = before;
  limited.rlim_cur = 120;
  setrlimit(RLIMIT_FSIZE, &limited);
  bbs::log_line(door(), "Carrier lost.");
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(read("RA/RA.LOG"), std::string(100, 'x') + "\r\n");
  EXPECT_NE(t_->console.str().find("RA's log C:\\RA\\RA.LOG"), std::string::npos)
      << t_->console.str();
  bbs::log_line(door(), "Carrier lost.");
  EXPECT_EQ(read("RA/RA.LOG"),
            std::string(100, 'x') + "\r\n> 22-Dec 14:07:00 RA03 Carrier lost.\r\n");
}

TEST_F(NodeFilesTest, LogLinesGoToTheNodesLogInBothForms) {
  at(14, 7);
  config(support::ConfigImage().log_file("C:\\RA\\node*N.log"));
  bbs::log_line(door(), "Carrier lost.");
  config(support::ConfigImage().log_file("C:\\RA\\node*N.log").short_log(true));
  bbs::log_line(door(), "Carrier lost.");
  EXPECT_EQ(read("RA/NODE3.LOG"),
            "> 22-Dec 14:07:00 RA03 Carrier lost.\r\n"
            "> 14:07:00  Carrier lost.\r\n");

  // No log file configured: nothing is written anywhere.
  config(support::ConfigImage().log_file(""));
  bbs::log_line(door(), "nowhere");
  EXPECT_EQ(std::distance(fs::directory_iterator(host("RA")), fs::directory_iterator()), 1);
}

}  // namespace FILE_LOCAL
}  // namespace

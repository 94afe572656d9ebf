/*
 * Checks how the caller record is read from EXITINFO.BBS and written back, using real files in a
 * temporary tree. load() prepares the door and reads the record; tests then change it in memory,
 * write it and compare the file's bytes. A write needs a successful read first, and a failed read
 * or write ends the program with code 0, while end_code returns -1 if the call came back normally.
 * The failure tests also check that the file is left as it was and who is told about it.
 */
#include "bbs/caller_record_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "door.h"
#include "support/bbs_fixture.h"
#include "support/exitinfo_offsets.h"

namespace {
namespace FILE_LOCAL {

using bbs_test::BbsTest;
using bbs_test::end_code;
using support::RaTree;

class CallerRecordTest : public BbsTest {
 protected:
  // A tree whose EXITINFO.BBS is detected and loaded as RA left it.
  void load() {
    // The file must be on disk before the read. The state and path are set by hand because no
    // detection runs here, and the log path lets the failure tests look for their entry.
    write_tree();
    door().layer.bbs_state = BbsState::remote_access;
    door().call.exitinfo_path = tree.exitinfo_path();
    door().config.set_log_file(tree.ra_dir() + "RA.LOG");
    ASSERT_EQ(end_code([&] { bbs::read_caller_record(door()); }), -1);
  }
  std::string file() const { return RaTree::read(tree.exitinfo_path()); }
  // The caller is shown the file as RA names it; the sysop's console and
  // RA's log say it could not be written back.
  void expect_write_failure_reported(const std::string& dos_path) {
    const std::string caller = "Error while opening: " + dos_path +
                               " (Write)\r\nPlease check this out and run again.\r\n\a\a\a";
    const std::string out = console();
    // Keeps the substr below from starting at a wrapped-around position when the output is shorter
    // than the message.
    ASSERT_GE(out.size(), caller.size());
    EXPECT_EQ(out.substr(out.size() - caller.size()), caller);
    // Searching backwards from position 0 asks whether the text begins with this, so the sysop's
    // line comes first and the caller's message last.
    EXPECT_EQ(out.rfind("tavisel: Unable to write " + dos_path + " back: ", 0), 0u) << out;
    const std::string log = RaTree::read(tree.ra_dir() + "RA.LOG");
    EXPECT_NE(log.find("Unable to write " + dos_path + " back"), std::string::npos) << log;
  }
};

TEST_F(CallerRecordTest, ReadsTheFieldsAtTheirOffsets) {
  tree.exitinfo()
      .baud(19200)
      .user_name("Joe Caller")
      .location("Springfield")
      .handle("JC")
      .security(100)
      .elapsed(-3)
      .time_limit(45)
      .menu_stack(1, "MAIN")
      .menu_stack(2, "FILES")
      .menu_pointer(2)
      .status_line(3)
      .flags(2, 0x81)
      .wants_chat(true);
  load();
  const CallerRecord& r = door().record;
  EXPECT_EQ(r.baud(), 19200);
  EXPECT_EQ(r.user_name(), "Joe Caller");
  EXPECT_EQ(r.location(), "Springfield");
  EXPECT_EQ(r.handle(), "JC");
  EXPECT_EQ(r.security(), 100);
  // Elapsed minutes are signed, unlike the time limit, because time given to a caller can take
  // them below zero.
  EXPECT_EQ(r.elapsed(), -3);
  EXPECT_EQ(r.time_limit(), 45);
  EXPECT_EQ(r.menu_stack(1), "MAIN");
  // The pointer read from the file is itself the index into the stack, which counts from 1:
  // pointer 2 selects FILES.
  EXPECT_EQ(r.menu_stack(r.menu_stack_pointer()), "FILES");
  EXPECT_EQ(r.status_line(), 3);
  EXPECT_EQ(r.flags(2), 0x81);
  EXPECT_TRUE(r.wants_chat());
  EXPECT_TRUE(door().call.exitinfo_loaded);
}

TEST_F(CallerRecordTest, MenuStackOutsideItsFiftyEntriesIsEmpty) {
  tree.exitinfo().menu_stack(50, "LAST").menu_pointer(255);
  load();
  EXPECT_EQ(door().record.menu_stack(50), "LAST");
  // The pointer comes from the file and can hold any byte. 255 is past the last entry and 0 is
  // before the first; both must give an empty name rather than bytes from elsewhere in the record.
  EXPECT_EQ(door().record.menu_stack(door().record.menu_stack_pointer()), "");
  EXPECT_EQ(door().record.menu_stack(0), "");
}

TEST_F(CallerRecordTest, TimeLimitZeroReadsAsOne) {
  tree.exitinfo().time_limit(0);
  load();
  EXPECT_EQ(door().record.time_limit(), 1);
}

// Read again before the door writes it, the record is the file as read, with
// the door's changes since undone; once the door has written it, the file is
// read afresh.
TEST_F(CallerRecordTest, ReadAgainTheRecordIsTheFilesOwn) {
  tree.exitinfo().language(0).time_limit(0).user_name("Joe");
  load();
  door().record.set_language(1);
  door().record.set_user_name("Changed");
  bbs::reread_caller_record(door());
  EXPECT_EQ(door().record.language(), 0);
  EXPECT_EQ(door().record.user_name(), "Joe");
  // The file holds 0 here, so the rule that a limit of 0 reads as 1 applies to the second reading
  // as well.
  EXPECT_EQ(door().record.time_limit(), 1);
  EXPECT_TRUE(door().call.exitinfo_loaded);

  door().record.set_user_name("Written");
  ASSERT_EQ(end_code([&] { bbs::write_caller_record(door()); }), -1);
  door().record.set_user_name("Changed again");
  // After the write the file's content is the new starting point: the reread gives Written,
  // neither the original Joe nor the later change in memory.
  bbs::reread_caller_record(door());
  EXPECT_EQ(door().record.user_name(), "Written");
}

TEST_F(CallerRecordTest, AnsiAndAvatarFromTheAttributeBits) {
  struct Case {
    uint8_t attribute, attribute2;
    bool ansi, avatar;
  };
  // Bit 0x08 of the first byte means ANSI and bit 0x02 of the second AVATAR. 0xF7 and 0xFD have
  // all bits set but those, so a test of the wrong bit would show.
  for (Case c : {Case{0x08, 0x00, true, false}, Case{0x00, 0x02, false, true},
                 Case{0xF7, 0xFD, false, false}, Case{0x08, 0x02, true, true}}) {
    tree.exitinfo().attribute(c.attribute).attribute2(c.attribute2);
    // Both modes start out opposite to the expected result, so a read that left them alone would
    // fail.
    door().call.ansi_mode = !c.ansi;
    door().call.avatar_mode = !c.avatar;
    load();
    EXPECT_EQ(door().call.ansi_mode, c.ansi) << int(c.attribute);
    EXPECT_EQ(door().call.avatar_mode, c.avatar) << int(c.attribute2);
  }
}

TEST_F(CallerRecordTest, NothingIsReadBeforeRaIsDetected) {
  tree.exitinfo().user_name("Joe");
  write_tree();
  door().call.exitinfo_path = tree.exitinfo_path();
  // In this state the read returns quietly even though a good file is there; it does not end the
  // program.
  door().layer.bbs_state = BbsState::none;
  bbs::read_caller_record(door());
  EXPECT_FALSE(door().call.exitinfo_loaded);
  EXPECT_EQ(door().record.user_name(), "");
}

TEST_F(CallerRecordTest, ReadFailuresEndTheProgramWithTheMessage) {
  write_tree();
  door().layer.bbs_state = BbsState::remote_access;
  // Missing, then held by another program that denies all access.
  for (bool locked : {false, true}) {
    clear_console();
    std::string path = locked ? tree.exitinfo_path() : tree.start_dir() + "NONE.BBS";
    // Declared outside the if so that the file is still held open when the read is tried.
    platform::OpenResult holder;
    if (locked)
      holder = door().fs.open(path, platform::Access::read_write, platform::Share::deny_all);
    door().call.exitinfo_path = path;
    EXPECT_EQ(end_code([&] { bbs::read_caller_record(door()); }), 0);
    EXPECT_EQ(console(), "\xFE Error opening EXITINFO.BBS! (READ)\r\n");
    EXPECT_FALSE(door().call.exitinfo_loaded);
  }
}

TEST_F(CallerRecordTest, RoundTripCarriesEveryOtherByteAndKeepsExtraBytes) {
  // Neighbouring bytes differ in this pattern, so a field written one place off would be noticed.
  // The record is 2363 bytes long.
  for (size_t i = 0; i < 2363; ++i) tree.exitinfo().u8(i, static_cast<uint8_t>(i * 7 + 3));
  // Five more bytes follow the record: a length byte at 2363 and TAIL from 2364 on. The write must
  // not cut them off.
  tree.exitinfo().time_limit(30).resize(2363 + 5).str(2363, "TAIL");
  load();
  const std::string before = file();
  door().record.set_time_limit(12);
  bbs::write_caller_record(door());
  EXPECT_TRUE(door().call.exitinfo_written);

  const std::string after = file();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    // Only two fields may change: the two bytes of the time limit, and the six of the creation
    // time, a length byte and five characters, which the write stamps itself.
    bool time_limit = i == support::exitinfo::kTimeLimit || i == support::exitinfo::kTimeLimit + 1;
    bool creation =
        i >= support::exitinfo::kTimeOfCreation && i < support::exitinfo::kTimeOfCreation + 6;
    if (!time_limit && !creation) {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(RaTree::read_u16(tree.exitinfo_path(), support::exitinfo::kTimeLimit), 12);
  EXPECT_EQ(RaTree::read_str(tree.exitinfo_path(), support::exitinfo::kTimeOfCreation), "14:30");
  EXPECT_EQ(after.substr(2364, 4), "TAIL");
}

// A record cut short cannot be read: nothing of it is taken, and since it is
// not loaded nothing is written back over it either.
TEST_F(CallerRecordTest, AShortFileCannotBeRead) {
  // The sizes run from an empty file to 2362, a single byte short of a full record.
  for (size_t size : {size_t{0}, size_t{1}, size_t{100}, size_t{2362}}) {
    SCOPED_TRACE(size);
    clear_console();
    tree.exitinfo().user_name("Short").resize(size);
    write_tree();
    door().layer.bbs_state = BbsState::remote_access;
    door().call.exitinfo_loaded = false;
    door().call.exitinfo_path = tree.exitinfo_path();
    door().record.bytes.fill(0);
    // A mark in the otherwise empty record: if the read copied even part of the file before
    // failing, the mark or the empty name would be lost.
    door().record.set_status_line(5);
    const std::string before = file();
    EXPECT_EQ(end_code([&] { bbs::read_caller_record(door()); }), 0);
    EXPECT_EQ(console(), "\xFE Error opening EXITINFO.BBS! (READ)\r\n");
    EXPECT_FALSE(door().call.exitinfo_loaded);
    EXPECT_EQ(door().record.user_name(), "");
    EXPECT_EQ(door().record.status_line(), 5);
    // The record was not loaded, so writing it is refused; otherwise a nearly empty record would
    // replace the short file.
    EXPECT_EQ(end_code([&] { bbs::write_caller_record(door()); }), 0);
    EXPECT_EQ(file(), before);
  }
}

TEST_F(CallerRecordTest, TimeOfCreationIsThatOfTheLastWrite) {
  tree.exitinfo().str(support::exitinfo::kTimeOfCreation, "00:00");
  load();
  bbs::write_caller_record(door());
  EXPECT_EQ(RaTree::read_str(tree.exitinfo_path(), support::exitinfo::kTimeOfCreation), "14:30");
  // One hour, one minute and five seconds take the clock from 14:30 to 15:31.
  td_->clock->advance_ms((61 * 60 + 5) * 1000);
  bbs::write_caller_record(door());
  EXPECT_EQ(RaTree::read_str(tree.exitinfo_path(), support::exitinfo::kTimeOfCreation), "15:31");
  // The stamp goes into the record in memory too, so that it agrees with the file.
  EXPECT_EQ(door().record.time_of_creation(), "15:31");
}

TEST_F(CallerRecordTest, AFlushPutOffWritesAtOnceAndFlushesLaterOrFails) {
  load();
  // This puts off only the flush to disk. The data itself is written at once, and
  // make_written_files_durable flushes it later, then empties the list and clears the flag.
  door().call.sync_later = true;
  door().record.set_time_limit(99);
  bbs::write_caller_record(door());
  EXPECT_EQ(RaTree::read_u16(tree.exitinfo_path(), 1293), 99);  // there for RA already
  EXPECT_EQ(end_code([&] { bbs::make_written_files_durable(door()); }), -1);
  EXPECT_TRUE(door().call.unsynced_files.empty());
  EXPECT_FALSE(door().call.sync_later);

  // A record that cannot be flushed is a failed write; while ending, the
  // write-back that follows is left to report it.
  door().call.sync_later = true;
  bbs::write_caller_record(door());
  // With the file gone the flush has nothing to open, which stands in for a flush that fails.
  std::filesystem::remove(tree.exitinfo_path());
  EXPECT_EQ(end_code([&] { bbs::make_written_files_durable(door(), true); }), -1);
  EXPECT_EQ(console(), "");
  door().call.sync_later = true;
  // The list is filled by hand because a write would fail on the missing file before it could add
  // the path.
  door().call.unsynced_files = {door().call.exitinfo_path};
  EXPECT_EQ(end_code([&] { bbs::make_written_files_durable(door()); }), 0);
  expect_write_failure_reported("C:\\NODE1\\EXITINFO.BBS");
}

TEST_F(CallerRecordTest, WriteBeforeAnyReadEndsTheProgramWritingNothing) {
  write_tree();
  door().call.exitinfo_path = tree.exitinfo_path();
  const std::string before = file();
  // With no record loaded there is nothing valid to write, so the program ends without a message
  // and RA's file stays untouched.
  EXPECT_EQ(end_code([&] { bbs::write_caller_record(door()); }), 0);
  EXPECT_EQ(file(), before);
  EXPECT_EQ(console(), "");
}

TEST_F(CallerRecordTest, WriteToALockedFileFailsAndLeavesItAsItWas) {
  load();
  const std::string before = file();
  // Another program reading it, sharing only reads.
  platform::OpenResult reader =
      door().fs.open(tree.exitinfo_path(), platform::Access::read, platform::Share::deny_write);
  ASSERT_TRUE(reader);
  door().record.set_time_limit(99);
  EXPECT_EQ(end_code([&] { bbs::write_caller_record(door()); }), 0);
  expect_write_failure_reported("C:\\NODE1\\EXITINFO.BBS");
  EXPECT_EQ(file(), before);
  EXPECT_FALSE(door().call.exitinfo_written);
  // The exit sequence tries again: the sysop is told once.
  EXPECT_EQ(end_code([&] { bbs::write_caller_record(door()); }), 0);
  const std::string log = RaTree::read(tree.ra_dir() + "RA.LOG");
  // The inner search finds the first entry and the outer one looks for a second after it; none may
  // be there although the write failed twice.
  EXPECT_EQ(log.find("Unable to write", log.find("Unable to write") + 1), std::string::npos) << log;
  const std::string out = console();
  EXPECT_EQ(out.find("tavisel: Unable", out.find("tavisel: Unable") + 1), std::string::npos) << out;
}

TEST_F(CallerRecordTest, AMissingFileIsNotCreated) {
  load();
  std::filesystem::remove(tree.exitinfo_path());
  EXPECT_EQ(end_code([&] { bbs::write_caller_record(door()); }), 0);
  expect_write_failure_reported("C:\\NODE1\\EXITINFO.BBS");
  // The write must open an existing file only. A newly created one would hold just the record,
  // without bytes that had followed it.
  EXPECT_FALSE(std::filesystem::exists(tree.exitinfo_path()));
}

TEST_F(CallerRecordTest, AReadOnlyFileFailsTheWrite) {
  // File permissions do not stop root, so under root the write would succeed and the test would
  // fail.
  if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  load();
  std::filesystem::permissions(tree.exitinfo_path(), std::filesystem::perms::owner_read);
  EXPECT_EQ(end_code([&] { bbs::write_caller_record(door()); }), 0);
  expect_write_failure_reported("C:\\NODE1\\EXITINFO.BBS");
  EXPECT_FALSE(door().call.exitinfo_written);
}

// A device that opens for writing but takes no data: a write that falls short
// is a failure, never taken for success.
TEST_F(CallerRecordTest, AWriteThatFallsShortIsAFailedWrite) {
  if (access("/dev/full", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  load();
  // The path changes only after the load, since a write needs a loaded record. On Linux each write
  // to this device fails for lack of space although opening it works.
  door().call.exitinfo_path = "/dev/full";
  EXPECT_EQ(end_code([&] { bbs::write_caller_record(door()); }), 0);
  // The device lies outside the tree and has no DOS path, so the message shows only its last name.
  expect_write_failure_reported("full");
  EXPECT_FALSE(door().call.exitinfo_written);
}

}  // namespace FILE_LOCAL
}  // namespace

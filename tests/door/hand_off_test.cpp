#include "door/hand_off.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "bbs/caller_record_io.h"
#include "door.h"
#include "door/menu_door_state.h"
#include "support/bbs_fixture.h"

namespace {
namespace FILE_LOCAL {

using support::MenuEntry;
using support::RaTree;
using support::RawImage;

constexpr size_t kRecord = 464;

// A menu record with every byte the door must carry through set to a marker.
std::string marked_record(const MenuEntry& e, uint8_t marker) {
  std::string bytes = support::menu_record_bytes(e);
  // These offsets, with 412 to 463 below, are the bytes that expect_automatic does not check. A
  // non-zero marker here shows whether they were carried over from a record or cleared.
  for (size_t off : {5, 6, 7, 8, 13, 14, 15, 16, 17, 18}) bytes[off] = static_cast<char>(marker);
  for (size_t off = 412; off < kRecord; ++off) bytes[off] = static_cast<char>(marker);
  return bytes;
}

class HandOffTest : public bbs_test::BbsTest {
 protected:
  // The door as the entry leaves it just before the menu: RA's files read,
  // the current menu known.
  void start(const std::string& menu = "MAIN", uint8_t node = 1) {
    write_tree();
    door().config.bytes = {};
    std::copy(tree.config().bytes.begin(), tree.config().bytes.end(), door().config.bytes.begin());
    door().call.node_number = node;
    door().call.exitinfo_path = tree.exitinfo_path();
    door().menu->current_menu_name = menu;
    door().layer.bbs_state = BbsState::remote_access;  // RA detected
    bbs::read_caller_record(door());
    ASSERT_TRUE(door().call.exitinfo_loaded);
  }
  std::string temp_menu(const std::string& name = "TTMP01.MNU") {
    return RaTree::read(tree.menu_dir() + name);
  }
  static std::string record(const std::string& file, int i) {
    return file.substr(static_cast<size_t>(i) * kRecord, kRecord);
  }
  static std::string field(const std::string& rec, size_t off) {
    return rec.substr(off + 1, static_cast<uint8_t>(rec[off]));
  }
  // The fields every record the door writes after the header must carry.
  static void expect_automatic(const std::string& rec, uint8_t type, const std::string& data) {
    EXPECT_EQ(static_cast<uint8_t>(rec[0]), type);
    EXPECT_EQ(field(rec, 131), ";");
    EXPECT_EQ(field(rec, 267), "\x01");
    EXPECT_EQ(field(rec, 276), data);
    for (size_t off : {1, 2, 3, 4, 9, 10, 11, 12}) EXPECT_EQ(rec[off], 0) << off;
    for (size_t off = 19; off < 39; ++off) EXPECT_EQ(rec[off], 0) << off;
    for (size_t off = 39; off < 103; ++off) EXPECT_EQ(static_cast<uint8_t>(rec[off]), 255) << off;
    for (int d = 0; d < 7; ++d) {
      EXPECT_EQ(rec[103 + 2 * d] | rec[104 + 2 * d], 0);
      EXPECT_EQ(
          static_cast<uint8_t>(rec[117 + 2 * d]) | (static_cast<uint8_t>(rec[118 + 2 * d]) << 8),
          1439);
    }
  }
  int hand_off_code(const std::string& key) {
    return bbs_test::end_code([&] { door::hand_off(door(), key); });
  }
};

TEST_F(HandOffTest, FallbackIsTheHeaderAndARecordThatDoesNothing) {
  RawImage header(kRecord);
  // Type 3 and the prompt must be replaced in the second record, while the 0x5A bytes from 412 up
  // to the record's end must survive. The header therefore differs from the expected fallback in
  // both ways.
  header.str(131, "Main menu prompt").fill(412, 52, 0x5A).u8(0, 3);
  tree.config().menu_path("C:\\RA\\MENUS");  // no backslash: the door adds it
  tree.menu("MAIN", {{"F", 7, "data"}}, header);
  start("MAIN", 7);
  door::write_fallback_hand_off(door());
  std::string file = temp_menu("TTMP07.MNU");
  ASSERT_EQ(file.size(), 2 * kRecord);
  EXPECT_EQ(record(file, 0), header.bytes);
  std::string fallback = record(file, 1);
  expect_automatic(fallback, 9, "");
  EXPECT_EQ(fallback.substr(412), header.bytes.substr(412));  // the rest kept from the header
}

TEST_F(HandOffTest, NodeNumbersInTheName) {
  tree.menu("MAIN", {});
  start("MAIN", 12);
  // The node number is padded to two digits but never cut: 1 gives 01, 12 stays 12 and 120 takes
  // three places.
  EXPECT_EQ(door::temp_menu_path(door()), tree.menu_dir() + "TTMP12.MNU");
  door().call.node_number = 120;
  EXPECT_EQ(door::temp_menu_path(door()), tree.menu_dir() + "TTMP120.MNU");
  door().call.node_number = 1;
  EXPECT_EQ(door::temp_menu_path(door()), tree.menu_dir() + "TTMP01.MNU");
}

TEST_F(HandOffTest, MatchingEntriesAreCopiedCaseBlindThenTheReturn) {
  std::string menu = RawImage(kRecord).str(131, "hdr").bytes;
  menu += marked_record({"A", 7, "first"}, 0x11);
  menu += marked_record({"B", 7, "other"}, 0x22);
  menu += marked_record({"a", 8, "second"}, 0x33);
  // The whole key has to match, so AB is not an answer to "a" although it begins with that letter.
  menu += marked_record({"AB", 7, "two letters"}, 0x44);
  // The unmatched C at the end tells the last record read from the last one copied: the return
  // record must show 0x55, not 0x33.
  menu += marked_record({"C", 7, "last"}, 0x55);
  tree.file("RA/MENUS/MAIN.MNU", menu);
  start();
  EXPECT_EQ(hand_off_code("a"), 0);
  std::string file = temp_menu();
  ASSERT_EQ(file.size(), 4 * kRecord);
  EXPECT_EQ(record(file, 0), record(menu, 0));
  std::string first = record(menu, 1), second = record(menu, 3);
  // Length 1 and character 1 replace the hot key. The comparison then covers the full record, so a
  // change to another byte of the entry, markers included, fails the test.
  first.replace(267, 2, "\x01\x01");
  second.replace(267, 2, "\x01\x01");
  EXPECT_EQ(record(file, 1), first);
  EXPECT_EQ(record(file, 2), second);
  std::string back = record(file, 3);
  expect_automatic(back, 1, "MAIN");
  // The return record's other bytes are those of the last record read.
  EXPECT_EQ(static_cast<uint8_t>(back[5]), 0x55);
  EXPECT_EQ(static_cast<uint8_t>(back[13]), 0x55);
  EXPECT_EQ(static_cast<uint8_t>(back[463]), 0x55);
  // The caller record went back to RA.
  EXPECT_EQ(RaTree::read(tree.exitinfo_path()).size(), 2363u);
  EXPECT_TRUE(door().call.exitinfo_written);
}

TEST_F(HandOffTest, GlobalMenuOnlyWhenTheCurrentOneHasNoMatch) {
  tree.menu("MAIN", {{"Q", 7, "main q"}});
  // X and x both match, which also shows that the global menu is searched to its end and without
  // regard to case.
  tree.menu("GLOBALRA", {{"X", 7, "global 1"}, {"Y", 7, "global y"}, {"x", 5, "global 2"}});
  start();
  EXPECT_EQ(hand_off_code("x"), 0);
  std::string file = temp_menu();
  ASSERT_EQ(file.size(), 4 * kRecord);
  EXPECT_EQ(field(record(file, 1), 276), "global 1");
  EXPECT_EQ(field(record(file, 2), 276), "global 2");
  // The return leads to MAIN, the current menu, even though the entries came from GLOBALRA.
  expect_automatic(record(file, 3), 1, "MAIN");

  // The second hand-off replaces the first. Three records instead of four show that no global
  // entry was left at the end of the file.
  EXPECT_EQ(hand_off_code("Q"), 0);
  file = temp_menu();
  ASSERT_EQ(file.size(), 3 * kRecord);
  EXPECT_EQ(field(record(file, 1), 276), "main q");
}

TEST_F(HandOffTest, NoMatchAnywhereGivesHeaderAndReturn) {
  tree.menu("MAIN", {{"Q", 7, "main q"}});  // no GLOBALRA.MNU at all
  start();
  EXPECT_EQ(hand_off_code("Z"), 0);
  std::string file = temp_menu();
  ASSERT_EQ(file.size(), 2 * kRecord);
  expect_automatic(record(file, 1), 1, "MAIN");
}

TEST_F(HandOffTest, AMissingOrEmptyMenuLeavesNoEarlierChoiceBehind) {
  tree.file("RA/MENUS/TTMP01.MNU", std::string(3 * kRecord, 'x'));  // a previous caller's
  tree.file("RA/MENUS/EMPTY.MNU", "");
  start("GONE");
  door::write_fallback_hand_off(door());
  EXPECT_FALSE(std::filesystem::exists(tree.menu_dir() + "TTMP01.MNU"));
  std::string log = RaTree::read(tree.ra_dir() + "RA.LOG");
  EXPECT_NE(log.find("GONE.MNU not found"), std::string::npos) << log;

  door().menu->current_menu_name = "EMPTY";
  EXPECT_EQ(hand_off_code("A"), 0);
  EXPECT_FALSE(std::filesystem::exists(tree.menu_dir() + "TTMP01.MNU"));
  EXPECT_NE(RaTree::read(tree.ra_dir() + "RA.LOG").find("EMPTY.MNU is empty"), std::string::npos);
  EXPECT_TRUE(door().call.exitinfo_written);  // the caller record still goes back
}

// An earlier choice that cannot be removed is never passed off as this run's
// "no temporary menu": the log says plainly what stays, and why.
TEST_F(HandOffTest, AnEarlierChoiceThatCannotBeRemovedIsReportedPlainly) {
  std::filesystem::create_directories(tree.menu_dir() + "TTMP01.MNU/x");  // will not go
  start("GONE");
  door::write_fallback_hand_off(door());
  const std::string log = RaTree::read(tree.ra_dir() + "RA.LOG");
  const std::string said = "Cannot remove " + door::temp_menu_path(door()) + " (" +
                           std::strerror(EISDIR) + "), nor empty it (";
  EXPECT_NE(log.find(said), std::string::npos) << log;
  EXPECT_NE(log.find("): RA may run the choice it holds for this caller"), std::string::npos)
      << log;
  EXPECT_NE(console().find(said), std::string::npos) << console();
}

// A menu directory the door may not change: the earlier choice is emptied
// in place, so RA finds no choice in it.
TEST_F(HandOffTest, AnEarlierChoiceThatCannotBeRemovedIsEmptied) {
  if (geteuid() == 0) GTEST_SKIP() << "root removes files from read-only directories";
  tree.file("RA/MENUS/TTMP01.MNU", std::string(3 * kRecord, 'x'));  // a previous caller's
  start("GONE");
  namespace fs = std::filesystem;
  const fs::path dir = tree.menu_dir();
  fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove);
  door::write_fallback_hand_off(door());
  fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(temp_menu(), "");
  const std::string log = RaTree::read(tree.ra_dir() + "RA.LOG");
  EXPECT_NE(log.find("Cannot remove " + door::temp_menu_path(door()) + " (" +
                     std::strerror(EACCES) + "): emptied it, RA finds no choice in it"),
            std::string::npos)
      << log;
}

TEST_F(HandOffTest, AHandOffThatCannotBeWrittenIsReportedNotDone) {
  tree.menu("MAIN", {{"A", 7, "x"}});
  start();
  // A directory in the file's place makes the write fail for any user, root included, which
  // permission bits would not do.
  std::filesystem::create_directories(tree.menu_dir() + "TTMP01.MNU");  // cannot be a file
  EXPECT_EQ(hand_off_code("A"), 0);
  std::string log = RaTree::read(tree.ra_dir() + "RA.LOG");
  EXPECT_NE(log.find("Unable to write"), std::string::npos) << log;
}

// The hand-off goes in whole or not at all: a rewrite that fails leaves the
// fallback RA already has, and nothing but TTMP<node>.MNU in the directory.
TEST_F(HandOffTest, AFailedRewriteKeepsTheFallback) {
  tree.menu("MAIN", {{"A", 7, "x"}});
  start();
  door::write_fallback_hand_off(door());
  const std::string fallback = temp_menu();
  ASSERT_EQ(fallback.size(), 2 * kRecord);
  // The new file's place taken: it cannot be created.
  const std::string fresh = tree.menu_dir() + "TTMP01.MNU.~" + std::to_string(getpid());
  // The inner x keeps the directory from being empty, so a simple remove of that path cannot clear
  // the obstacle.
  std::filesystem::create_directories(fresh + "/x");
  EXPECT_EQ(hand_off_code("A"), 0);
  EXPECT_EQ(temp_menu(), fallback);
  const std::string log = RaTree::read(tree.ra_dir() + "RA.LOG");
  EXPECT_NE(log.find("Unable to write "), std::string::npos) << log;
  EXPECT_NE(log.find("TTMP01.MNU"), std::string::npos) << log;
  std::filesystem::remove_all(fresh);
  // With the obstacle gone the same call succeeds: header, entry A and return make three records
  // in place of the fallback's two.
  EXPECT_EQ(hand_off_code("A"), 0);
  EXPECT_EQ(temp_menu().size(), 3 * kRecord);
  for (const auto& e : std::filesystem::directory_iterator(tree.menu_dir()))
    EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
}

}  // namespace FILE_LOCAL
}  // namespace

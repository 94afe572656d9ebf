/*
 * Checks start-up from finding the BBS to knowing the caller, the node and the port, and what
 * state each early end leaves behind. A test describes its files as images in a RaTree, writes
 * them, and runs a start-up function on a Door attached to that tree; images have to be changed
 * before the write, because start-up reads the files. Tests with a table of cases build a new tree
 * and door for each case, and the others use the fixture's. end_code gives the exit code of a run
 * that ends, or -1 when start-up goes on.
 */
#include "bbs/start_up.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bbs/caller_record_io.h"
#include "bbs/hot_key_state.h"
#include "bbs/settings.h"
#include "door.h"
#include "support/bbs_fixture.h"

namespace {
namespace FILE_LOCAL {

using bbs_test::BbsTest;
using bbs_test::end_code;
using Place = support::RaTree::Place;

// The common starting point is a local call, baud 0, by Joe Caller with a time limit of 60. These
// are settings of the image, so a test can still change them before it calls write_tree().
class StartUpTest : public BbsTest {
 protected:
  void SetUp() override {
    BbsTest::SetUp();
    tree.exitinfo().user_name("Joe Caller").baud(0).time_limit(60);
  }
};

// Shared by the three cases that halt for want of a usable CONFIG.RA. The blank after \xFE also
// ends the hex escape, which would otherwise take in any hex digit that followed.
const char* const kNoBbs = " \xFE No BBS system detected, halting !\r\n";

// Runs detect_bbs alone and compares the whole console text, so an extra message fails a case just
// as a missing one does.
TEST_F(StartUpTest, DetectionAndItsMessages) {
  struct Case {
    const char* what;
    std::function<void(support::RaTree&)> setup;
    std::string message;
    int end;                   // exit code; -1: start-up goes on
    bool lock_config = false;  // another program holds CONFIG.RA, denying all
  };
  // A CONFIG.RA that is there but cannot be opened prints its own error and then the same halt as
  // a missing one. Version 0x01FF is one below 0x0200, the first that is accepted. A missing
  // MODEM.RA is reported but does not end start-up.
  const Case cases[] = {
      {"no Config.RA", [](auto& t) { t.config_at(Place::none); }, kNoBbs, 0},
      {"no Config.RA, RA unset", [](auto& t) { t.config_at(Place::none).ra_env(std::nullopt); },
       kNoBbs, 0},
      {"only under RA", [](auto&) {}, "", -1},
      {"current directory, RA unset",
       [](auto& t) { t.config_at(Place::start).ra_env(std::nullopt); }, "", -1},
      {"Config.RA cannot be opened", [](auto&) {},
       std::string("\xFE Error opening CONFIG.RA!\r\n") + kNoBbs, 0, true},
      {"version below 2.00", [](auto& t) { t.config().version(0x01FF); },
       " \xFE Incompatible Remote Access version\r\n", 0},
      {"MODEM.RA missing", [](auto& t) { t.modem_at(Place::none); },
       "\xFE Error opening MODEM.RA\r\n", -1},
  };
  for (const Case& c : cases) {
    support::RaTree t;
    c.setup(t);
    t.write();
    auto td = support::make_test_door();
    Door& d = **td;
    t.attach(d);
    // Declared outside the if so that the open file, and with it the denial to others, lasts until
    // detect_bbs has tried to open CONFIG.RA.
    platform::OpenResult holder;
    if (c.lock_config)
      holder = d.fs.open(t.ra_dir() + "CONFIG.RA", platform::Access::read_write,
                         platform::Share::deny_all);
    EXPECT_EQ(end_code([&] { bbs::detect_bbs(d); }), c.end) << c.what;
    EXPECT_EQ(td->console.str(), c.message) << c.what;
    // The state names a BBS only when start-up goes on; a version that is refused leaves it at
    // none, like a missing file.
    EXPECT_EQ(d.layer.bbs_state, c.end == -1 ? BbsState::remote_access : BbsState::none) << c.what;
  }
}

// The variable and the configuration name the directory in different spellings, a host path and a
// DOS path, so the result shows which one was kept. "C:\RA" gains a trailing backslash, ready for
// a file name.
TEST_F(StartUpTest, RaDirIsConfigsSystemDirectoryNotTheVariable) {
  tree.config().sys_path("C:\\RA");
  tree.modem().break_after_purge(true);
  tree.ra_env(tree.root() + "RA");
  write_tree();
  bbs::detect_bbs(door());
  EXPECT_EQ(door().layer.ra_dir, "C:\\RA\\");
  EXPECT_TRUE(door().layer.config_read);
  EXPECT_EQ(door().config.version(), 0x0200);
  // MODEM.RA was found through the system directory on drive C:.
  EXPECT_TRUE(door().modem.break_after_purge());
  // The flag has to reach the link's own settings too, not just the MODEM.RA record.
  EXPECT_TRUE(door().link.break_after_purge);
}

// Both directories hold a CONFIG.RA with a different system name, so the name read back tells
// which file was used. The copy is written as "Config.Ra", so the lookup also has to ignore case.
TEST_F(StartUpTest, ConfigInTheStartDirectoryWins) {
  tree.config().system_name("Under RA");
  tree.file("NODE1/Config.Ra", support::ConfigImage().version(0x0201).system_name("Here").bytes);
  write_tree();
  bbs::detect_bbs(door());
  EXPECT_EQ(door().config.system_name(), "Here");
  EXPECT_EQ(door().layer.ra_dir, "");  // the start directory's copy names no system directory
}

// The flag is on in MODEM.RA, so finding it off afterwards shows that the version check ended
// detection before that file was read.
TEST_F(StartUpTest, IncompatibleVersionSkipsModem) {
  tree.config().version(0x0110);
  tree.modem().break_after_purge(true);
  write_tree();
  EXPECT_EQ(end_code([&] { bbs::detect_bbs(door()); }), 0);
  EXPECT_FALSE(door().modem.break_after_purge());
}

// With multi-line off, the drop files belong to RA's directory. The start directory holds decoys
// with another user name and COM1, so a read from the wrong place shows in the values and not just
// in the path.
TEST_F(StartUpTest, SingleLineReadsTheDropFilesFromRaDir) {
  tree.config().multi_line(false);
  tree.exitinfo().user_name("From RA");
  tree.exitinfo_at(Place::ra).dorinfo_at(Place::ra).dorinfo_port(3);
  tree.file("NODE1/EXITINFO.BBS", support::ExitInfoImage().user_name("Stale copy").bytes);
  tree.file("NODE1/DORINFO1.DEF", "A\r\nB\r\nC\r\nCOM1\r\n");
  write_tree();
  bbs::door_start_up(door());
  // Compared as files after resolving, because the path kept in the call need not be spelled like
  // the host path.
  EXPECT_TRUE(std::filesystem::equivalent(door().fs.resolve(door().call.exitinfo_path).host_path,
                                          tree.ra_dir() + "EXITINFO.BBS"));
  EXPECT_EQ(door().record.user_name(), "From RA");
  EXPECT_EQ(door().call.com_port, 3);
}

// The reverse of the single-line case: the decoy, with COM4, now lies in RA's directory, and port
// 2 must come from the start directory.
TEST_F(StartUpTest, MultiLineReadsTheDropFilesFromTheStartDirectory) {
  tree.dorinfo_port(2);
  tree.file("RA/DORINFO1.DEF", "A\r\nB\r\nC\r\nCOM4\r\n");
  write_tree();
  bbs::door_start_up(door());
  EXPECT_EQ(door().call.exitinfo_path, tree.start_dir() + "EXITINFO.BBS");
  EXPECT_EQ(door().record.user_name(), "Joe Caller");
  EXPECT_EQ(door().call.com_port, 2);
}

// The port is the digit in the fourth character of the fourth line, so "COM2" gives 2 and later
// lines do not matter. A line that is too short, a missing line and a missing file all give 0 and
// do not end the run.
TEST_F(StartUpTest, ComPortFromTheFourthLine) {
  struct Case {
    std::optional<std::vector<std::string>> lines;
    uint8_t port;
  };
  const Case cases[] = {
      {std::vector<std::string>{"BBS", "SYS", "OP", "COM2"}, 2},
      {std::vector<std::string>{"BBS", "SYS", "OP", "COM1", "19200"}, 1},
      {std::vector<std::string>{"BBS", "SYS", "OP", "CO"}, 0},  // no fourth character
      {std::vector<std::string>{"BBS", "SYS"}, 0},              // no fourth line
      {std::nullopt, 0},                                        // no drop file
  };
  for (const Case& c : cases) {
    support::RaTree t;
    if (c.lines) t.dorinfo(*c.lines);
    t.dorinfo_at(Place::ra).write();
    auto td = support::make_test_door();
    t.attach(**td);
    (*td)->layer.ra_dir = t.ra_dir();  // single-line: the drop file is RA's
    bbs::read_drop_file(**td);
    EXPECT_EQ((*td)->call.com_port, c.port) << (c.lines ? c.lines->back() : "none");
  }
}

TEST_F(StartUpTest, UseronLastMatchingRecordWins) {
  tree.useron({{.name = "Joe Caller", .line = 3},
               {.name = "Ann", .line = 4},
               {.name = "Joe Caller", .line = 5, .baud = 2400, .city = "Here"},
               {.name = "joe caller", .line = 6},
               {.name = "Joe Caller ", .line = 7}});
  write_tree();
  bbs::door_start_up(door());
  EXPECT_EQ(door().call.node_number, 5);
  EXPECT_EQ(door().call.useron_index, 2);
  EXPECT_EQ(door().call.useron_record.city(), "Here");
  EXPECT_EQ(door().call.useron_record.baud(), 2400);
}

// Which node a run serves: the setting when given, else the caller's line in
// USERON.BBS; a file with lines, none of them the caller's, names no node.
TEST_F(StartUpTest, TheNodeFromTheSettingOrTheCallersLine) {
  using Entries = std::optional<std::vector<support::UseronEntry>>;
  // The index is the position of the caller's record in USERON.BBS, or -1 when no record fits both
  // the caller and the node. A node can therefore be known while the index is -1.
  struct Case {
    const char* what;
    Entries useron;
    std::optional<uint8_t> setting;
    int end;  // -1: start-up goes on
    int node, index;
    const char* logged;       // part of a log line, or "" for none
    bool unreadable = false;  // USERON.BBS is there but cannot be read
  };
  const std::vector<support::UseronEntry> two_lines = {{.name = "Joe Caller", .line = 2},
                                                       {.name = "Joe Caller", .line = 3}};
  const Case cases[] = {
      {"no USERON.BBS", std::nullopt, std::nullopt, -1, 1, -1, ""},
      {"USERON.BBS without records", Entries(std::in_place), std::nullopt, -1, 1, -1, ""},
      {"records, none the caller's", Entries({{.name = "Ann", .line = 4}}), std::nullopt, 0,
       kNodeUnknown, -1, "No line of USERON.BBS has Joe Caller"},
      {"two lines of the caller's", two_lines, std::nullopt, -1, 3, 1, "more than one line"},
      {"the setting picks one of them", two_lines, 2, -1, 2, 0, ""},
      {"the setting beside no record", Entries({{.name = "Ann", .line = 4}}), 7, -1, 7, -1, ""},
      {"a line that disagrees", Entries({{.name = "Joe Caller", .line = 4}}), 7, -1, 7, -1,
       "USERON.BBS has Joe Caller on line 4, running as node 7"},
      // There, but not readable: lines may be in it, so no node is guessed.
      {"USERON.BBS that cannot be read", std::nullopt, std::nullopt, 0, kNodeUnknown, -1,
       "USERON.BBS cannot be read", true},
      {"the setting, USERON.BBS unreadable", std::nullopt, 4, -1, 4, -1, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support::RaTree t;
    t.exitinfo().user_name("Joe Caller").time_limit(60);
    // An empty list still writes a USERON.BBS, one without records, while nullopt leaves the file
    // out. The two are separate cases above.
    if (c.useron)
      t.useron(*c.useron);
    else
      t.useron_at(Place::none);
    t.write();
    // A directory under that name exists but cannot be read as a file, even by root, whom
    // permission bits would not stop. It has to be made after write(), which creates the directory
    // around it.
    if (c.unreadable) std::filesystem::create_directory(t.ra_dir() + "USERON.BBS");
    auto td = support::make_test_door();
    Door& d = **td;
    t.attach(d);
    d.settings->node = c.setting;
    EXPECT_EQ(end_code([&] { bbs::door_start_up(d); }), c.end);
    EXPECT_EQ(d.call.node_number, c.node);
    EXPECT_EQ(d.call.useron_index, c.index);
    const std::string log = support::RaTree::read(t.ra_dir() + "RA.LOG");
    // An empty string is a check of its own: the log must then not mention USERON.BBS at all.
    if (*c.logged)
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    else
      EXPECT_EQ(log.find("USERON.BBS"), std::string::npos) << log;
    if (c.end == 0) {
      // Nothing of any node's: no activity file, no TTMP touched.
      for (const auto& e : std::filesystem::directory_iterator(t.ra_dir()))
        EXPECT_EQ(e.path().filename().string().rfind("UserDoes", 0), std::string::npos);
    }
  }
}

// USERON.BBS is read in blocks of 306 records: the caller's line is found at
// either edge of a block and in the last, short block; a record cut off at
// the end of the file is no line, whatever name it holds.
TEST_F(StartUpTest, TheCallersLineAnywhereInALongUseron) {
  // Both the index and the node are checked later, so a record found at the wrong place cannot
  // pass by its name alone.
  struct Case {
    const char* what;
    int records;               // whole records
    std::vector<int> callers;  // indexes of the caller's records
    bool cut_caller;           // a cut-off record of the caller's after them
    int end;                   // -1: start-up goes on
    int index;
    const char* logged;
  };
  // Index 305 ends the first block and 306 begins the second. 1000 records leave a last block of
  // 1000 - 3 * 306 = 82, while 612 fill two blocks exactly, so the file ends on a block edge. With
  // callers at 10 and 700 the search must go on into later blocks after its first match.
  const Case cases[] = {
      {"the first record", 1000, {0}, false, -1, 0, ""},
      {"the last of the first block", 1000, {305}, false, -1, 305, ""},
      {"the first of the second block", 1000, {306}, false, -1, 306, ""},
      {"the last record, in the short last block", 1000, {999}, false, -1, 999, ""},
      {"the last record of two whole blocks", 612, {611}, false, -1, 611, ""},
      {"lines in two blocks: the last wins", 1000, {10, 700}, false, -1, 700, "more than one line"},
      {"a cut-off record after the caller's line", 1000, {500}, true, -1, 500, ""},
      {"only in the cut-off record", 1000, {}, true, 0, -1, "No line of USERON.BBS has"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes;
    // Keeps the line within 1 to 250, so it fits a byte and is never 0: index 305 gives 1 + 55 =
    // 56 and index 999 gives 250. Neighbouring records get different lines, which makes an index
    // that is off by one visible.
    auto line_of = [](int i) { return static_cast<uint8_t>(1 + i % 250); };
    for (int i = 0; i < c.records; ++i) {
      const bool caller = std::find(c.callers.begin(), c.callers.end(), i) != c.callers.end();
      bytes += support::useron_record_bytes(
          {.name = caller ? "Joe Caller" : "Caller " + std::to_string(i), .line = line_of(i)});
    }
    // Just the first 100 bytes of a record are added. If it counted as a line it would be the last
    // match, and the run would become node 9 instead of keeping the whole record before it.
    if (c.cut_caller)
      bytes += support::useron_record_bytes({.name = "Joe Caller", .line = 9}).substr(0, 100);
    support::RaTree t;
    t.exitinfo().user_name("Joe Caller").time_limit(60);
    // Keeps the tree from writing a USERON.BBS of its own, so the bytes built above are the ones
    // start-up reads.
    t.useron_at(Place::none);
    t.file("RA/USERON.BBS", bytes);
    t.write();
    auto td = support::make_test_door();
    Door& d = **td;
    t.attach(d);
    EXPECT_EQ(end_code([&] { bbs::door_start_up(d); }), c.end);
    EXPECT_EQ(d.call.useron_index, c.index);
    if (c.index >= 0) {
      EXPECT_EQ(d.call.node_number, line_of(c.index));
      EXPECT_EQ(d.call.useron_record.line(), line_of(c.index));
      EXPECT_EQ(d.call.useron_record.name(), "Joe Caller");
    } else {
      EXPECT_EQ(d.call.node_number, kNodeUnknown);
    }
    const std::string log = support::RaTree::read(t.ra_dir() + "RA.LOG");
    if (*c.logged)
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    else
      EXPECT_EQ(log.find("USERON.BBS"), std::string::npos) << log;
  }
}

// A TTMP<node>.MNU of an earlier call goes as soon as the node is known, so
// that no early end hands RA that caller's choice; other nodes' stay.
TEST_F(StartUpTest, AnEarlierCallsTemporaryMenuGoesFirst) {
  struct Case {
    const char* what;
    std::optional<uint8_t> setting;
    bool exitinfo;
    bool removed;
  };
  // The last two cases both end early for want of EXITINFO.BBS. With the setting the node is known
  // before that file is needed, so its menu is removed all the same; without it there is no name
  // to look up in USERON.BBS, and no menu may be touched.
  const Case cases[] = {
      {"the caller's line known", std::nullopt, true, true},
      {"the setting, caller record missing", 3, false, true},
      {"no node known, caller record missing", std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support::RaTree t;
    t.exitinfo().user_name("Joe Caller").time_limit(60);
    if (!c.exitinfo) t.exitinfo_at(Place::none);
    t.useron({{.name = "Ann", .line = 1}, {.name = "Joe Caller", .line = 3}});
    t.file("RA/MENUS/TTMP03.MNU", std::string(928, 'x'));
    t.file("RA/MENUS/TTMP01.MNU", std::string(928, 'y'));
    t.file("RA/MENUS/TTMP03.MNU.~99999", std::string(464, 'z'));     // a killed run's new file
    t.file("RA/MENUS/TTMP03.MNU.~old99999", std::string(928, 'w'));  // and one it moved aside
    t.write();
    auto td = support::make_test_door();
    Door& d = **td;
    t.attach(d);
    d.settings->node = c.setting;
    // The exit code is left unchecked, since two of the three cases end early and the files are
    // what counts here.
    end_code([&] { bbs::door_start_up(d); });
    EXPECT_EQ(std::filesystem::exists(t.menu_dir() + "TTMP03.MNU"), !c.removed);
    EXPECT_EQ(std::filesystem::exists(t.menu_dir() + "TTMP03.MNU.~99999"), !c.removed);
    EXPECT_EQ(std::filesystem::exists(t.menu_dir() + "TTMP03.MNU.~old99999"), !c.removed);
    EXPECT_TRUE(std::filesystem::exists(t.menu_dir() + "TTMP01.MNU"));
    // Once start-up's files are flushed nothing of the earlier call is left,
    // under any name.
    bbs::make_written_files_durable(d);
    // Collected by prefix, so a leftover under a name not listed above would be found as well.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(t.menu_dir()))
      if (e.path().filename().string().rfind("TTMP03", 0) == 0)
        left.push_back(e.path().filename().string());
    if (c.removed) {
      // The text after << is evaluated only when the check fails, so front() is not called on an
      // empty vector.
      EXPECT_TRUE(left.empty()) << left.front();
    }
  }
}

// Several switches are set beforehand to the opposite of what is expected, so the checks show that
// start-up writes them. The record supplies the rest: attribute 0x00 leaves ANSI off, attribute2
// 0x02 turns AVATAR on, and baud 0 makes the call local.
TEST_F(StartUpTest, StartUpSetsTheCallSwitches) {
  tree.exitinfo().attribute(0x00).attribute2(0x02).time_limit(0);
  write_tree();
  door().call.exitinfo_loaded = true;
  door().call.sysop_busy = true;
  door().link.sysop_only = true;
  bbs::door_start_up(door());
  EXPECT_TRUE(door().call.door_started);
  EXPECT_TRUE(door().call.local_mode);
  EXPECT_TRUE(door().call.exitinfo_loaded);
  EXPECT_FALSE(door().call.sysop_busy);
  EXPECT_FALSE(door().link.sysop_only);
  EXPECT_FALSE(door().call.ansi_mode);
  EXPECT_TRUE(door().call.avatar_mode);
  // A time limit of 0 is raised to 1.
  EXPECT_EQ(door().record.time_limit(), 1);
  EXPECT_TRUE(door().device.installed);
  EXPECT_EQ(door().config.log_file(), tree.ra_dir() + "RA.LOG");
}

TEST_F(StartUpTest, RemoteCallOpensThePortOfTheDropFile) {
  struct Case {
    uint16_t baud;
    std::string user;
    int dorinfo_port;  // 0: no drop file
    bool opened;
    uint16_t fossil_port;
  };
  // The driver counts ports from 0, so COM2 becomes 1, and port 0 less one wraps to 0xFFFF in 16
  // bits. A port that is not opened leaves the number at 255. Opening takes both a baud rate and a
  // user name.
  const Case cases[] = {
      {2400, "Joe", 2, true, 1},
      {2400, "Joe", 0, true, 0xFFFF},  // no drop file: the driver is asked for port -1
      {0, "Joe", 2, false, 255},       // local call
      {2400, "", 2, false, 255},       // nobody logged in
  };
  for (const Case& c : cases) {
    support::RaTree t;
    t.exitinfo().baud(c.baud).user_name(c.user);
    if (c.dorinfo_port) t.dorinfo_port(c.dorinfo_port);
    t.write();
    auto td = support::make_test_door();
    t.attach(**td);
    bbs::door_start_up(**td);
    // Only the baud rate decides this: the call without a user name is still a remote one, though
    // its port stays closed.
    EXPECT_EQ((*td)->call.local_mode, c.baud == 0);
    EXPECT_EQ(td->link->opened, c.opened) << c.baud << " " << c.user;
    EXPECT_EQ((*td)->link.fossil_port, c.fossil_port) << c.baud << " " << c.user;
  }
}

// Fields beyond the end of a short CONFIG.RA keep the values set before it was read: the log in
// the home directory and colour 7 for the status line. The run still goes on to load the caller.
TEST_F(StartUpTest, AShortConfigKeepsThePresets) {
  tree.config().resize(200);  // version and nothing from the system directory on
  tree.config_at(Place::start);
  write_tree();
  bbs::door_start_up(door());
  EXPECT_EQ(door().config.log_file(), door().layer.home_dir + "VOKA.LOG");
  EXPECT_EQ(door().config.status_bg(), 7);
  EXPECT_EQ(door().config.status_hi_fg(), 7);
  EXPECT_EQ(door().layer.ra_dir, "");
  // Single-line with no system directory: EXITINFO.BBS in the start directory.
  EXPECT_EQ(door().call.exitinfo_path, tree.start_dir() + "EXITINFO.BBS");
  EXPECT_EQ(door().record.user_name(), "Joe Caller");
}

// Detection has already succeeded here, so door_started is set although the run ends.
// exitinfo_loaded stays false and tells the two stages apart.
TEST_F(StartUpTest, MissingExitinfoEndsStartUp) {
  tree.exitinfo_at(Place::none);
  write_tree();
  EXPECT_EQ(end_code([&] { bbs::door_start_up(door()); }), 0);
  EXPECT_EQ(console(), "\xFE Error opening EXITINFO.BBS! (READ)\r\n");
  EXPECT_TRUE(door().call.door_started);
  EXPECT_FALSE(door().call.exitinfo_loaded);
}

// Here the end comes during detection, before door_started is set, unlike an end over a missing
// EXITINFO.BBS.
TEST_F(StartUpTest, RefusalLeavesTheDoorNotStarted) {
  tree.config_at(Place::none);
  write_tree();
  EXPECT_EQ(end_code([&] { bbs::door_start_up(door()); }), 0);
  EXPECT_FALSE(door().call.door_started);
}

// The fields are filled with other values first, so a pass means that door_layer_init resets them
// and does not rely on a new Door. The node goes back to 1, not 0, and the home directory gains
// its slash.
TEST_F(StartUpTest, LayerInitDefaults) {
  // The start directory is taken from the process, so the change has to come before the call.
  std::filesystem::current_path(tree.start_dir());
  door().settings->home = "/srv/door";
  door().call.node_number = 9;
  door().call.com_port = 3;
  door().call.time_frozen = true;
  door().hot->hot_keys_enabled = false;
  // A lambda that captures nothing converts to a handler that is not null, so the check for
  // nullptr shows that the table was cleared.
  door().hot->hot_key_table[50] = [](Door&) {};
  bbs::door_layer_init(door());
  EXPECT_EQ(door().layer.home_dir, "/srv/door/");
  // Asks the system for the path again, since it may have resolved links that tree.start_dir()
  // still spells out.
  EXPECT_EQ(door().layer.start_dir, std::filesystem::current_path().string() + "/");
  EXPECT_EQ(door().call.node_number, 1);
  EXPECT_EQ(door().call.com_port, 0);
  EXPECT_FALSE(door().call.time_frozen);
  EXPECT_TRUE(door().hot->hot_keys_enabled);
  EXPECT_EQ(door().hot->hot_key_table[50], nullptr);
}

// Where the test program lies depends on the build, so only the form of the path is checked: not
// empty, and ending in a slash.
TEST_F(StartUpTest, HomeFallsBackToTheExecutablesDirectory) {
  door().settings->home.clear();
  bbs::door_layer_init(door());
  EXPECT_FALSE(door().layer.home_dir.empty());
  EXPECT_EQ(door().layer.home_dir.back(), '/');
}

}  // namespace FILE_LOCAL
}  // namespace

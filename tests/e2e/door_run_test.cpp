// The built door run as a BBS runs it: its own process, environment and
// directory, an RA tree on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.h"
#include "support/ra_tree.h"

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;
using support::RaTree;

// Every file below root with its size and time, to see that nothing changed.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> snapshot(const std::string& root) {
  // The map sorts by path, so two snapshots compare equal whatever order the directory iterator
  // returns the files in. Directories themselves are not recorded: a new empty one would go
  // unnoticed.
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[e.path().string()] = {e.file_size(), e.last_write_time()};
  // The time is kept beside the size so that a file rewritten at the same length still shows as
  // changed.
  return files;
}

// Fixture holding one RA tree for each test. A test shapes the tree, calls write(), and only then
// runs the door with what options() returns.
class DoorRun : public ::testing::Test {
 protected:
  // Returns a fresh copy on each call, so a test can erase or override variables for one run
  // without affecting the next.
  support::ProcessOptions options(std::vector<std::string> args = {}) {
    support::ProcessOptions o;
    o.argv = {TAVISEL_BINARY};
    for (auto& a : args) o.argv.push_back(a);
    // Paths are joined without a separator, here and in the tests, so tree.root() has to end in a
    // slash.
    o.env = {{"TAVISEL_DRIVES", "C=" + tree.root()},
             {"TAVISEL_HOME", tree.root() + "DOOR/"},
             {"TAVISEL_CONSOLE", "none"},
             {"RA", tree.ra_dir()},
             {"PATH", "/usr/bin:/bin"}};
    o.cwd = tree.start_dir();
    return o;
  }
  RaTree tree;
};

TEST_F(DoorRun, HelpEndsWith254AndTouchesNothing) {
  tree.exitinfo().user_name("Joe Caller").menu_stack(1, "MAIN").menu_pointer(1);
  tree.menu("MAIN", {{"A", 7, "x"}});
  tree.write();
  // Taken after write(), so that only what the door itself does can make a difference.
  auto before = snapshot(tree.root());
  for (const char* arg : {"/?", "?"}) {
    auto r = support::run_process(options({arg}));
    EXPECT_EQ(r.exit_code, 254) << arg << r.err;
    EXPECT_EQ(snapshot(tree.root()), before) << arg;
  }
}

// Standard error is read by the sysop's terminal: code page 437 as UTF-8
// when the locale says so ("■" is character 254).
TEST_F(DoorRun, NoBbsFoundEndsWithTheMessageAndCode0) {
  tree.config_at(RaTree::Place::none).ra_env(std::nullopt);
  tree.write();
  // LC_ALL overrides LANG, as the last two rows show from both sides: en_US.utf8 over C gives the
  // three UTF-8 bytes, C over C.UTF-8 the single byte 0xFE. The first row has no locale at all and
  // expects the single byte too.
  struct Case {
    std::map<std::string, std::string> locale;
    const char* square;
  } cases[] = {{{}, "\xFE"},
               {{{"LANG", "C.UTF-8"}}, "\xE2\x96\xA0"},
               {{{"LC_ALL", "en_US.utf8"}, {"LANG", "C"}}, "\xE2\x96\xA0"},
               {{{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}}, "\xFE"}};
  for (const Case& c : cases) {
    auto o = options();
    // options() always sets RA, which would otherwise still point the door at the tree.
    o.env.erase("RA");
    for (const auto& [name, value] : c.locale) o.env[name] = value;
    auto r = support::run_process(o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.err.find(std::string(" ") + c.square + " No BBS system detected, halting !"),
              std::string::npos)
        << r.err;
  }
}

TEST_F(DoorRun, AValidTreeLeavesTheFallbackAndTheCallerRecordWrittenBack) {
  tree.exitinfo()
      .user_name("Joe Caller")
      .baud(0)
      .time_limit(60)
      .menu_stack(1, "MAIN")
      .menu_pointer(1);
  tree.exitinfo().u8(2000, 0xAB);  // a byte the door does not know
  support::RawImage header(464);
  header.str(131, "MAIN prompt");
  tree.menu("MAIN", {{"A", 7, "x"}}, header);
  tree.useron({{"Joe Caller", 3}});
  tree.write();
  auto r = support::run_process(options());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string ttmp = RaTree::read(tree.menu_dir() + "TTMP03.MNU");
  // Two records of 464 bytes: the menu's header, then one fallback entry. It is an ASSERT because
  // the index 464 below needs the second record to exist.
  ASSERT_EQ(ttmp.size(), 2 * 464u) << r.err;
  EXPECT_EQ(ttmp.substr(0, 464), header.bytes);
  // Offset 464 is the first byte of the second record, the fallback's type.
  EXPECT_EQ(ttmp[464], 9);
  std::string exitinfo = RaTree::read(tree.exitinfo_path());
  ASSERT_EQ(exitinfo.size(), 2363u);
  // Plain char may be signed, in which case 0xAB would read as -85 and never equal 171.
  EXPECT_EQ(static_cast<uint8_t>(exitinfo[2000]), 0xAB);
  EXPECT_EQ(exitinfo[1307], 5);  // time of the write, HH:MM
}

// The DOS text names the DOS tool; the Linux one is named beside it.
TEST_F(DoorRun, AMissingMenuFileNamesTheToolThatWritesIt) {
  tree.exitinfo().user_name("Joe Caller").menu_stack(1, "MAIN").menu_pointer(1);
  tree.menu("MAIN", {{"A", 7, "x"}});
  tree.write();
  // A precondition: with the file present, the message under test would have no reason to appear.
  ASSERT_FALSE(fs::exists(tree.root() + "DOOR/TAVISEL.DAT"));
  auto r = support::run_process(options());
  EXPECT_NE(r.err.find("Tavisel.DAT wasnt found! please run tavicfg.exe first"), std::string::npos)
      << r.err;
  EXPECT_NE(
      r.err.find("(here: tavisel-setup compile door.toml -o " + tree.root() + "DOOR/ writes it)"),
      std::string::npos)
      << r.err;
  // The home is set in this run, so the hint about setting it must stay out; the second run checks
  // the opposite.
  EXPECT_EQ(r.err.find("TAVISEL_HOME"), std::string::npos) << r.err;

  // Without TAVISEL_HOME the home is the program's own directory, where an
  // installed door's data does not belong: the setting is named too.
  auto o = options();
  o.env.erase("TAVISEL_HOME");
  r = support::run_process(o);
  EXPECT_NE(r.err.find("(or set TAVISEL_HOME to the directory that holds it)"), std::string::npos)
      << r.err;
}

TEST_F(DoorRun, ASpeakerThatCannotBeOpenedIsNamedAndTheDoorGoesOnSilent) {
  tree.exitinfo().user_name("Joe Caller").menu_stack(1, "MAIN").menu_pointer(1);
  tree.menu("MAIN", {{"A", 7, "x"}});
  tree.write();
  // Asking for help ends the run with 254 by itself, so that code also shows that the failed
  // speaker did not change the outcome.
  auto o = options({"/?"});
  o.env["TAVISEL_SPEAKER"] = tree.root() + "no-such-event-device";
  auto r = support::run_process(o);
  EXPECT_EQ(r.exit_code, 254) << r.err;
  EXPECT_NE(r.err.find("tavisel: TAVISEL_SPEAKER: cannot open " + tree.root() +
                       "no-such-event-device: No such file or directory; the music stays silent"),
            std::string::npos)
      << r.err;
}

TEST_F(DoorRun, AMalformedSettingEndsWith2BeforeRaIsTouched) {
  tree.exitinfo().user_name("Joe Caller").baud(0).menu_stack(1, "MAIN").menu_pointer(1);
  tree.menu("MAIN", {{"A", 7, "x"}});
  tree.useron({{"Joe Caller", 1}});
  tree.write();
  auto before = snapshot(tree.root());
  // Each pair spoils one variable and leaves the rest as options() sets them; "tyy" replaces the
  // working "none".
  for (auto [name, value] :
       {std::pair{"TAVISEL_LINK", "fd:abc"}, std::pair{"TAVISEL_LINK", "ttyS0"},
        std::pair{"TAVISEL_CONSOLE", "tyy"}, std::pair{"TAVISEL_TELNET", "yes"}}) {
    SCOPED_TRACE(std::string(name) + "=" + value);
    auto o = options();
    o.env[name] = value;
    auto r = support::run_process(o);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_NE(r.err.find(std::string("tavisel: ") + name + "=\"" + value + "\""), std::string::npos)
        << r.err;
    // Compared after each pair with the same first snapshot, so the trace names the setting whose
    // run changed a file.
    EXPECT_EQ(snapshot(tree.root()), before);
  }
}

}  // namespace FILE_LOCAL
}  // namespace

// The demo BBS tree: its door files come back through decompile and compile,
// it passes check, RA's files hold their fields at the formats' offsets, and
// the built door serves it and leaves a hand-off that inspect and play read.
#include "demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "bbs/language.h"
#include "bbs/language_state.h"
#include "check.h"
#include "demo_files.h"
#include "description.h"
#include "door.h"
#include "play.h"
#include "ra_file_text.h"
#include "support/door_call.h"
#include "support/menu_call.h"
#include "support/process.h"
#include "support/ra_tree.h"
#include "support/temp_dir.h"
#include "support/test_door.h"

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;
using support::RaTree;

std::string demo_description() {
  for (const setup::EmbeddedFile& f : setup::demo_sources())
    if (std::string_view(f.name) == "tavisel.toml") return std::string(f.bytes());
  return {};
}

uint16_t u16_at(const std::string& bytes, size_t off) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[off]) |
                               (static_cast<uint8_t>(bytes[off + 1]) << 8));
}
std::string str_at(const std::string& bytes, size_t off) {
  return bytes.substr(off + 1, static_cast<uint8_t>(bytes[off]));
}

class DemoTree : public ::testing::Test {
 protected:
  void SetUp() override {
    setup::DemoReport report = setup::write_demo_tree(root);
    ASSERT_TRUE(report.ok()) << report.errors.front();
  }
  // The built door on the demo tree as a remote call at 38400 bps on a socket.
  void call_the_door() {
    std::string exitinfo = RaTree::read(root + "NODE1/EXITINFO.BBS");
    exitinfo[0] = static_cast<char>(38400 & 0xFF);
    exitinfo[1] = static_cast<char>(38400 >> 8);
    std::string error;
    ASSERT_TRUE(setup::write_whole_file(root + "NODE1/EXITINFO.BBS", exitinfo, error));
    std::string dorinfo = RaTree::read(root + "NODE1/DORINFO1.DEF");
    dorinfo.replace(dorinfo.find("COM0"), 4, "COM1");
    ASSERT_TRUE(setup::write_whole_file(root + "NODE1/DORINFO1.DEF", dorinfo, error));
    ASSERT_TRUE(line.start_door(support::door_env(root, "C:\\RA\\"), root + "NODE1"));
  }
  // Reads until `text` has come after `from`; the position just past it.
  size_t wait_for(const std::string& text, size_t from) {
    line.read_until(text, 15000, from);
    size_t at = line.received.find(text, from);
    return at == std::string::npos ? at : at + text.size();
  }

  support::TempDir tmp;
  const std::string root = tmp.path().string() + "/";
  support::DoorLine line;  // the caller's end is line.caller
};

TEST_F(DemoTree, DecompileGivesTheDescriptionBackAndCompileTheSameBytes) {
  setup::ParseResult source = setup::parse_description(demo_description(), "tavisel.toml");
  ASSERT_TRUE(source.ok());
  setup::LoadedDoor written = setup::read_door_files(root + "DOOR");
  EXPECT_TRUE(written.data == source.data);
  EXPECT_EQ(written.data.menus.size(), 5u);
  EXPECT_EQ(written.data.questions.size(), 33u);

  std::string text = setup::describe(written.data);
  setup::ParseResult again = setup::parse_description(text, "decompiled.toml");
  ASSERT_TRUE(again.ok()) << again.errors.front();
  EXPECT_TRUE(again.data == source.data);

  const std::string second = tmp.path().string() + "/again/";
  fs::create_directories(second);
  ASSERT_TRUE(setup::write_door_files(again.data, second).ok());
  for (const char* f : {"TAVISEL.DAT", "ANIMATE.DAT", "menus.dat", "POPQUIZ.DAT"})
    EXPECT_EQ(RaTree::read(second + f), RaTree::read(root + "DOOR/" + f)) << f;
  EXPECT_EQ(setup::describe(setup::read_door_files(second).data), text);
}

TEST_F(DemoTree, PassesCheckWithNoProblems) {
  setup::CheckOptions options;
  options.door_dir = root + "DOOR";
  options.ra_dir = root + "RA";
  options.drives = {{'C', root}};
  setup::CheckReport report = setup::check_door(setup::read_door_files(options.door_dir), options);
  for (const setup::Finding& f : report.findings) ADD_FAILURE() << f.text();
  // Every screen in both forms, and the door's other files beside them.
  for (const char* f : {"MAIN.ANS", "MAIN.ASC", "SYSOP.ASC", "DOORS.ANI", "SCALE.MUS"})
    EXPECT_TRUE(fs::exists(root + "DOOR/" + f)) << f;
  std::string plain = RaTree::read(root + "DOOR/MAIN.ASC");
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  EXPECT_EQ(plain[0], '\f');
  EXPECT_NE(plain.find("\xc9\xcd\xcd"), std::string::npos);  // box drawing in code page 437
}

// Calling the demo shows every bar style moving: each is some animated menu's.
TEST_F(DemoTree, EveryBarStyleAnimatesOneOfTheMenus) {
  const std::string menus = RaTree::read(root + "DOOR/TAVISEL.DAT");
  const std::string animations = RaTree::read(root + "DOOR/ANIMATE.DAT");
  std::set<int> styles;
  for (size_t m = 0; m + 2851 <= menus.size(); m += 2851) {
    if (menus[m + 2850] != 1) continue;
    for (size_t a = 0; a + 763 <= animations.size(); a += 763)
      if (str_at(animations, a) == str_at(menus, m)) {
        styles.insert(animations[a + 9]);
        break;
      }
  }
  EXPECT_EQ(styles, (std::set<int>{0, 1, 2, 3}));
}

TEST_F(DemoTree, RasFilesHoldTheirFieldsAtTheirOffsets) {
  std::string config = RaTree::read(root + "RA/CONFIG.RA");
  ASSERT_EQ(config.size(), 6331u);
  EXPECT_GE(u16_at(config, 0), 0x0200);
  EXPECT_EQ(str_at(config, 751), "C:\\RA\\MENUS\\");
  EXPECT_EQ(str_at(config, 812), "C:\\RA\\TXT\\");
  EXPECT_EQ(str_at(config, 1056), "C:\\RA\\");
  EXPECT_EQ(config[1538], 1);  // multi-line: the drop files are the node's
  EXPECT_EQ(RaTree::read(root + "RA/MODEM.RA").size(), 1159u);

  std::string exitinfo = RaTree::read(root + "NODE1/EXITINFO.BBS");
  ASSERT_EQ(exitinfo.size(), 2363u);
  EXPECT_EQ(u16_at(exitinfo, 0), 0);  // a local call
  EXPECT_EQ(str_at(exitinfo, 241), "Demo Caller");
  EXPECT_EQ(str_at(exitinfo, 1320), "MAIN");
  EXPECT_EQ(exitinfo[support::exitinfo::kMenuPointer], 1);
  EXPECT_EQ(u16_at(exitinfo, support::exitinfo::kSecurity), 100);

  std::string useron = RaTree::read(root + "RA/USERON.BBS");
  ASSERT_EQ(useron.size(), 214u);
  EXPECT_EQ(str_at(useron, 0), "Demo Caller");
  EXPECT_EQ(useron[72], 1);
  std::string dorinfo = RaTree::read(root + "NODE1/DORINFO1.DEF");
  EXPECT_NE(dorinfo.find("\r\nCOM0\r\n"), std::string::npos);

  std::string language = RaTree::read(root + "RA/LANGUAGE.RA");
  ASSERT_EQ(language.size(), 466u);
  EXPECT_EQ(str_at(language, 22), "C:\\RA\\ENGLISH.RAL");
  std::string limits = RaTree::read(root + "RA/LIMITS.RA");
  ASSERT_EQ(limits.size() % 80, 0u);
  EXPECT_EQ(u16_at(limits, 80), 100);     // the caller's level
  EXPECT_EQ(u16_at(limits, 80 + 2), 90);  // minutes per day
  EXPECT_GT(u16_at(limits, 80 + 26), 0);  // a download limit for local calls

  // MAIN.MNU: a header, then the door run at once, then the caller's choices.
  std::string main = RaTree::read(root + "RA/MENUS/MAIN.MNU");
  ASSERT_EQ(main.size() % 464, 0u);
  ASSERT_GE(main.size(), 3 * 464u);
  EXPECT_EQ(str_at(main, 464 + 267), "\x01");
  EXPECT_EQ(main[464], 7);
  EXPECT_EQ(str_at(main, 2 * 464 + 267), "F");
  EXPECT_EQ(main[2 * 464], 1);
  EXPECT_EQ(str_at(main, 2 * 464 + 276), "FILES");
  EXPECT_EQ(static_cast<uint8_t>(main[2 * 464 + 39]), 255);  // every node may use it
  EXPECT_EQ(u16_at(main, 2 * 464 + 117), 1439);              // until 23:59
  std::string global = RaTree::read(root + "RA/MENUS/GLOBALRA.MNU");
  EXPECT_NE(global.find(std::string("\x01P", 2)), std::string::npos);
  EXPECT_TRUE(fs::exists(root + "RA/TXT/NEWS.ASC"));
}

TEST_F(DemoTree, LanguageFileReadsThroughTheDoorsOwnReader) {
  auto t = support::make_test_door();
  Door& door = **t;
  door.fs = platform::DosFs({{'C', root}});
  door.layer.start_dir = root + "NODE1/";
  door.layer.ra_dir = root + "RA/";
  door.record.set_language(1);
  bbs::load_language(door);
  EXPECT_EQ(door.lang->language_name, "English");
  EXPECT_EQ(door.lang->prompt_count, 497);
  EXPECT_EQ(bbs::prompt_text(door, 65), "`A12:WARNING -- Time remaining:");
  EXPECT_EQ(bbs::prompt_text(door, 258), "`A14:Press (Enter) to continue:");
  // A node message names its sender by these two; the door has no text of its own for them.
  EXPECT_EQ(bbs::prompt_text(door, 496), "`A14:on line");
  EXPECT_EQ(bbs::prompt_text(door, 497), "`A14:Message from");        // the last, to the end
  EXPECT_EQ(bbs::prompt_text(door, 68), "YN= Continue? [Yes/no/=]");  // empty: built in
  bbs::close_language(door);
}

// The built door on the demo tree as a remote call on a socket: Down and
// Enter in MAIN choose Messages.
TEST_F(DemoTree, TheDoorHandsOffTheCallersChoiceAndInspectAndPlayReadIt) {
  ASSERT_NO_FATAL_FAILURE(call_the_door());
  ASSERT_NE(wait_for("Goodbye, log off", 0), std::string::npos) << line.received.size();
  EXPECT_NE(line.received.find("Welcome, Demo Caller."), std::string::npos);
  line.send("\x1b[B\r");
  EXPECT_EQ(line.door->wait(), 0);

  std::string ttmp = RaTree::read(root + "RA/MENUS/TTMP01.MNU");
  std::string main = RaTree::read(root + "RA/MENUS/MAIN.MNU");
  ASSERT_EQ(ttmp.size(), 3 * 464u);
  EXPECT_EQ(ttmp.substr(0, 464), main.substr(0, 464));  // MAIN's header
  EXPECT_EQ(ttmp[464], 1);
  EXPECT_EQ(str_at(ttmp, 464 + 267), "\x01");
  EXPECT_EQ(str_at(ttmp, 464 + 276), "MESSAGES");
  EXPECT_EQ(ttmp[2 * 464], 1);
  EXPECT_EQ(str_at(ttmp, 2 * 464 + 276), "MAIN");

  std::string shown = setup::inspect_menu_file(ttmp);
  EXPECT_NE(shown.find("the header and 2 entries"), std::string::npos) << shown;
  EXPECT_NE(shown.find("data                   \"MESSAGES\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("record 3\n  type                   1 (go to the menu named in data)\n"
                       "  hot key                ^A (runs at once)\n"
                       "  display                \";\"\n"
                       "  data                   \"MAIN\""),
            std::string::npos)
      << shown;

  CallerRecord record;
  std::string after = RaTree::read(root + "NODE1/EXITINFO.BBS");
  std::copy_n(after.data(), CallerRecord::kSize, reinterpret_cast<char*>(record.bytes.data()));
  setup::RaOutcome outcome = setup::carry_out_hand_off(ttmp, record);
  EXPECT_EQ(outcome.menu, "MESSAGES");
  EXPECT_EQ(str_at(std::string(reinterpret_cast<const char*>(record.bytes.data()), 2363), 1320),
            "MESSAGES");
  EXPECT_TRUE(setup::menu_runs_door(RaTree::read(root + "RA/MENUS/MESSAGES.MNU")));
}

// The keys the demo's screens name: Ctrl-D plays one of its tunes and the menu
// comes back, Tab lists the menus the demo caller may enter and sends him to one.
TEST_F(DemoTree, TheDemosCtrlDAndTabWorkOnTheBuiltDoor) {
  ASSERT_NO_FATAL_FAILURE(call_the_door());
  size_t at = wait_for("Goodbye, log off", 0);
  ASSERT_NE(at, std::string::npos) << line.received.size();

  line.send("\x04");
  const size_t list = wait_for("Music\xCDMenu", at);
  ASSERT_NE(list, std::string::npos);
  at = wait_for("SCALE", list);
  ASSERT_NE(at, std::string::npos);
  const std::string shown = line.received.substr(list, at - list);
  EXPECT_LT(shown.find("BLUES"), shown.find("FANFARE"));
  line.send("\x1b[B\r");  // the second: FANFARE
  at = wait_for("\x1b[MFT150O4L16CEGL8>CP8<GL4>C\x0e", at);
  ASSERT_NE(at, std::string::npos);
  // Keys typed while a screen is shown are dropped: wait for the menu again.
  at = wait_for("Goodbye, log off", at);
  ASSERT_NE(at, std::string::npos);

  line.send("\t");
  // The menu's own labels carry some of the same words: the list comes after the box.
  const size_t jumps = wait_for("Jump\xCDMenu", at);
  ASSERT_NE(jumps, std::string::npos);
  at = wait_for("Message areas", jumps);
  ASSERT_NE(at, std::string::npos);
  // Security 100 and flag A1: every menu but the sysop's, by description.
  const std::string offered = line.received.substr(jumps, at - jumps);
  EXPECT_LT(offered.find("Doors and games"), offered.find("File areas"));
  EXPECT_LT(offered.find("File areas"), offered.find("Main menu"));
  EXPECT_EQ(offered.find("Sysop corner"), std::string::npos);
  line.send("\x1b[B\x1b[B\x1b[B\r");  // the fourth: Message areas
  EXPECT_EQ(line.door->wait(), 0);

  std::string ttmp = RaTree::read(root + "RA/MENUS/TTMP01.MNU");
  ASSERT_EQ(ttmp.size(), 2 * 464u);
  EXPECT_EQ(ttmp.substr(0, 464), RaTree::read(root + "RA/MENUS/MAIN.MNU").substr(0, 464));
  EXPECT_EQ(ttmp[464], 1);
  EXPECT_EQ(str_at(ttmp, 464 + 276), "MESSAGES");
}

// What the demo's menu screens say moves the bar does, at the sysop's keyboard
// too: on a local call the sysop is the caller, and Up and Down stay the
// sysop's minute keys there.
TEST(DemoScreens, EveryKeyTheyNameForTheBarMovesItOnALocalCall) {
  // Each key as the screens may spell it, as the sysop's keyboard sends it,
  // typed from the first entry of two columns (A B | D E); and the entry
  // Enter then chooses. Left is tried from the second column.
  struct Key {
    std::string_view name;
    std::string keys;
    const char* chosen;
  };
  const Key known[] = {
      {"Up", std::string("\0H", 2), "chose B"},  // wraps to the column's last
      {"Down", std::string("\0P", 2), "chose B"},    {"PgUp", std::string("\0I", 2), "chose B"},
      {"PgDn", std::string("\0Q", 2), "chose B"},    {"Home", std::string("\0G", 2), "chose B"},
      {"End", std::string("\0O", 2), "chose B"},     {"Right", std::string("\0M", 2), "chose D"},
      {"Left", std::string("\0M\0K", 4), "chose A"},
  };
  auto keys_named = [&](std::string_view words) {
    std::vector<const Key*> named;
    if (words == "Arrow keys" || words == "Cursor keys") {
      for (const Key& k : known)
        if (k.name == "Up" || k.name == "Down" || k.name == "Left" || k.name == "Right")
          named.push_back(&k);
      return named;
    }
    for (size_t start = 0; start <= words.size();) {
      size_t end = words.find_first_of("/,", start);
      if (end == std::string_view::npos) end = words.size();
      std::string_view name = words.substr(start, end - start);
      while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
      const Key* key = nullptr;
      for (const Key& k : known)
        if (k.name == name) key = &k;
      EXPECT_NE(key, nullptr) << "a key the test does not know: " << name;
      if (key) named.push_back(key);
      start = end + 1;
    }
    return named;
  };
  size_t screens = 0;
  for (const setup::EmbeddedFile& f : setup::demo_sources()) {
    const std::string_view name = f.name, bytes = f.bytes();
    if (!name.starts_with("screens/") || !name.ends_with(".ANS")) continue;
    const size_t phrase = bytes.find(" move the bar");
    if (phrase == std::string_view::npos) continue;
    ++screens;
    const size_t from = bytes.rfind("  ", phrase) + 2;
    const std::string_view words = bytes.substr(from, phrase - from);
    for (const Key* key : keys_named(words)) {
      support::MenuCall call;
      call.tree().exitinfo().baud(0);  // the sysop at the keyboard is the caller
      call.menu.slots = {{'A', 10, 5, "Alpha"},
                         {'D', 40, 5, "Delta"},
                         {'B', 10, 6, "Bravo"},
                         {'E', 40, 6, "Echo"}};
      call.entries = {
          {"A", 7, "chose A"}, {"B", 7, "chose B"}, {"D", 7, "chose D"}, {"E", 7, "chose E"}};
      call.sysop_types(key->keys + "\r", 1000);
      call.run();
      EXPECT_EQ(call.chosen(), std::vector<std::string>{key->chosen})
          << name << " says \"" << words << " move the bar\": " << key->name << " does not";
    }
  }
  EXPECT_GT(screens, 0u) << "no demo screen says which keys move the bar";
}

#if defined(TAVISEL_SETUP_BINARY)

support::RunResult setup_tool(const std::vector<std::string>& args,
                              std::map<std::string, std::string> env = {}) {
  support::ProcessOptions options;
  options.argv = {TAVISEL_SETUP_BINARY};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env = std::move(env);
  return support::run_process(options);
}

TEST(DemoCli, HelpOnTheNewSubcommandsAndTheTreeFromTheBuiltTool) {
  for (const char* sub : {"demo", "preview", "play"}) {
    support::RunResult r = setup_tool({sub, "--help"});
    EXPECT_EQ(r.exit_code, 0) << sub;
    EXPECT_NE(r.out.find("Usage"), std::string::npos) << sub << ": " << r.out;
  }
  EXPECT_NE(setup_tool({"play", "--help"}).out.find("--serve"), std::string::npos);

  support::TempDir tmp;
  const std::string root = tmp.path().string() + "/";
  support::RunResult made = setup_tool({"demo", root + "bbs"});
  EXPECT_EQ(made.exit_code, 0) << made.err;
  support::RunResult check = setup_tool({"check", root + "bbs/DOOR", "--ra", root + "bbs/RA"},
                                        {{"TAVISEL_DRIVES", "C=" + root + "bbs"}});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_NE(check.out.find("No problems found."), std::string::npos);

  RaTree::read(root + "bbs/RA/CONFIG.RA");
  EXPECT_EQ(setup_tool({"demo", root + "bbs/RA/CONFIG.RA"}).exit_code, 2);  // not a directory
  EXPECT_EQ(setup_tool({"play", root}).exit_code, 2);                       // not a demo tree
}

#endif

}  // namespace FILE_LOCAL
}  // namespace

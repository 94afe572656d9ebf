#include "door/jump_menu.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "bbs/caller_record_io.h"
#include "bbs/hot_key_state.h"
#include "bbs/hot_keys.h"
#include "door.h"
#include "door/menu_door_state.h"
#include "platform/pc_keys.h"
#include "records/jump_menu_record.h"
#include "support/bbs_fixture.h"
#include "support/screen_text.h"
#include "support/setup_fixtures.h"
#include "term/door_device.h"
#include "term/fossil.h"
#include "term/keys.h"

namespace {
namespace FILE_LOCAL {

using support::RaTree;
using support::RawImage;
using support::setup_fixtures::jump_menu_record_bytes;
using support::setup_fixtures::JumpMenuFields;

constexpr size_t kMenuRecord = 464;
const std::string kDown = std::string("\0P", 2), kUp = std::string("\0H", 2);

class JumpMenuTest : public bbs_test::BbsTest {
 protected:
  // A remote ANSI call in the menu MAIN, with menus.dat holding `menus`.
  void start(const std::vector<JumpMenuFields>& menus) {
    std::string file;
    for (const JumpMenuFields& m : menus) file += jump_menu_record_bytes(m);
    tree.file("DOOR/menus.dat", file);
    tree.menu("MAIN", {{"A", 7, "x"}},
              RawImage(kMenuRecord).str(131, "MAIN header").fill(412, 52, 0x5A));
    tree.exitinfo().user_name("Joe Caller").baud(19200).security(100);
    write_tree();
    std::copy(tree.config().bytes.begin(), tree.config().bytes.end(), door().config.bytes.begin());
    door().call.exitinfo_path = tree.exitinfo_path();
    door().layer.bbs_state = BbsState::remote_access;
    bbs::read_caller_record(door());
    door().call.node_number = 1;
    door().call.ansi_mode = true;
    door().menu->home_directory = tree.root() + "/DOOR/";
    door().menu->current_menu_name = "MAIN";
    term::fossil_set_port(door(), 0);
    term::fossil_open(door());
    term::install_door_device(door());
    door().call.door_started = true;
  }
  std::vector<std::string> descriptions(bool for_caller) {
    std::vector<std::string> out;
    for (const door::JumpEntry& e : door::jump_list(door(), for_caller))
      out.push_back(e.description);
    return out;
  }
  // Characters of a list row (column 30, twenty wide) and its colour.
  std::string list_row(int row) const { return support::shown_row(td_->door->screen, row, 30, 49); }
  uint8_t row_colour(int row) const { return td_->door->screen.at(30, row).attr; }
  void keys(const std::string& k) { td_->keyboard->type(k); }
};

TEST_F(JumpMenuTest, SecurityAndFlagsDecideWhoIsOffered) {
  struct Case {
    const char* security;
    const char* flags_a;
    uint16_t caller_security;
    uint8_t caller_flags_a;
    bool listed;
  };
  const Case cases[] = {
      {"100", "X--X----", 100, 0x09, true},  // flags A1 and A4
      {"100", "X--X----", 99, 0x09, false},
      {"100", "X--X----", 100, 0x01, false},  // no A4
      {"100", "X--X----", 250, 0xFF, true},
      {"10", "x", 10, 0x01, true},  // a lone x asks for flag 1 only
      {"10", "x", 10, 0xFE, false},
      {"ten", "", 0, 0x00, true},  // no number: security 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.security) + " " + c.flags_a + " for " +
                 std::to_string(c.caller_security));
    JumpMenuRecord record;
    record.bytes.fill(0);
    std::string image =
        jump_menu_record_bytes({"FILES", "Files", c.security, {c.flags_a, "", "", ""}, {}});
    std::copy(image.begin(), image.end(), record.bytes.begin());
    const uint8_t flags[4] = {c.caller_flags_a, 0, 0, 0};
    EXPECT_EQ(door::may_jump(record, c.caller_security, flags), c.listed);
  }
}

TEST_F(JumpMenuTest, OtherSetsCountAndTheSysopSeesEveryMenu) {
  start({{"FILES", "Files", "100", {"", "X", "", ""}, {}},
         {"SYSOP", "Sysop", "9999", {}, {}},
         {"MAIL", "Mail", "0", {"", "", "", "-X"}, {}}});
  door().record.set_flags(1, 0x01);
  EXPECT_EQ(descriptions(true), (std::vector<std::string>{"Files"}));
  door().record.set_flags(3, 0x02);
  EXPECT_EQ(descriptions(true), (std::vector<std::string>{"Files", "Mail"}));
  EXPECT_EQ(descriptions(false), (std::vector<std::string>{"Files", "Mail", "Sysop"}));
}

TEST_F(JumpMenuTest, SortedByteByByteEqualOnesInFileOrder) {
  start({{"GAMES", "games", "0", {}, {}},
         {"FILES", "Files", "0", {}, {}},
         {"MAIL2", "Mail", "0", {}, {}},
         {"MAIL1", "Mail", "0", {}, {}}});
  auto list = door::jump_list(door(), true);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].description, "Files");
  EXPECT_EQ(list[1].menu_name, "MAIL2");
  EXPECT_EQ(list[2].menu_name, "MAIL1");
  EXPECT_EQ(list[3].description, "games");
}

TEST_F(JumpMenuTest, ThirtyEntriesScrollWithoutWrapping) {
  start({});
  std::vector<std::string> texts;
  for (int i = 1; i <= 30; ++i) texts.push_back("Menu " + std::to_string(i));

  // Up on the first does nothing; Down on the twelfth row scrolls.
  std::string script = kUp;
  for (int i = 0; i < 12; ++i) script += kDown;
  keys(script);
  keys("\r");
  EXPECT_EQ(door::choose_from_list(door(), texts), 13);
  EXPECT_EQ(list_row(7), "Menu 2");
  EXPECT_EQ(list_row(18), "Menu 13");
  EXPECT_EQ(row_colour(18), 0x1C);  // light red on blue
  EXPECT_EQ(row_colour(17), 0x17);

  // Back to the top row, and one more Up scrolls the other way.
  script.clear();
  for (int i = 0; i < 12; ++i) script += kDown;
  for (int i = 0; i < 12; ++i) script += kUp;
  keys(script + "\r");
  EXPECT_EQ(door::choose_from_list(door(), texts), 1);
  EXPECT_EQ(list_row(7), "Menu 1");
  EXPECT_EQ(list_row(18), "Menu 12");
  EXPECT_EQ(row_colour(7), 0x1C);

  // Down past the last does nothing.
  script.clear();
  for (int i = 0; i < 40; ++i) script += kDown;
  keys(script + "\r");
  EXPECT_EQ(door::choose_from_list(door(), texts), 30);
  EXPECT_EQ(list_row(18), "Menu 30");

  keys("\x1b");
  EXPECT_EQ(door::choose_from_list(door(), texts), 0);
}

// In a local call the caller is at the sysop's keyboard: Up and Down move
// the highlight (not the caller's time), Home and End go to the first and
// the last text, scrolling the window there; the time keys come back after.
TEST_F(JumpMenuTest, ALocalCallersKeysMoveTheHighlight) {
  start({});
  door().call.local_mode = true;
  bbs::install_door_hot_keys(door());
  door().record.set_time_limit(60);
  std::vector<std::string> texts;
  for (int i = 1; i <= 30; ++i) texts.push_back("Menu " + std::to_string(i));
  const std::string kHome("\0G", 2), kEnd("\0O", 2);
  struct Case {
    std::string keys;
    int chosen;
    const char* top;     // row 7
    const char* bottom;  // row 18
    int bar_row;
  } cases[] = {
      {kDown + kDown, 3, "Menu 1", "Menu 12", 9},         {kEnd, 30, "Menu 19", "Menu 30", 18},
      {kEnd + kUp, 29, "Menu 19", "Menu 30", 17},         {kEnd + kHome, 1, "Menu 1", "Menu 12", 7},
      {kDown + kHome + kDown, 2, "Menu 1", "Menu 12", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    keys(c.keys + "\r");
    EXPECT_EQ(door::choose_from_list(door(), texts), c.chosen);
    EXPECT_EQ(list_row(7), c.top);
    EXPECT_EQ(list_row(18), c.bottom);
    EXPECT_EQ(row_colour(c.bar_row), 0x1C);
    EXPECT_EQ(door().record.time_limit(), 60);
  }
  EXPECT_NE(door().hot->hot_key_table[pc_key::kDown], nullptr);
}

TEST_F(JumpMenuTest, AnEmptyListChoosesNothing) {
  start({});
  keys(kDown + "\r");
  EXPECT_EQ(door::choose_from_list(door(), {}), 0);
  EXPECT_EQ(list_row(7), "");
}

TEST_F(JumpMenuTest, EnterWritesTheHeaderAndTheJumpRecord) {
  start({{"GAMES", "Games", "0", {}, {}}, {"MAIL", "Mail", "0", {}, {}}});
  keys(kDown + "\r");
  EXPECT_EQ(bbs_test::end_code([&] { door::open_jump_menu(door(), true); }), 0);
  std::string file = RaTree::read(tree.menu_dir() + "TTMP01.MNU");
  ASSERT_EQ(file.size(), 2 * kMenuRecord);
  std::string header = RaTree::read(tree.menu_dir() + "MAIN.MNU").substr(0, kMenuRecord);
  EXPECT_EQ(file.substr(0, kMenuRecord), header);
  // The header turned into a jump: type 1, display ";", hot key Ctrl-A, data MAIL,
  // open to every node and group at any time; the rest of the header kept.
  RawImage jump(kMenuRecord);
  jump.bytes = header;
  jump.u8(0, 1).u16(1, 0).u16(3, 0).fill(9, 4, 0).fill(19, 20, 0).fill(39, 64, 255);
  for (int d = 0; d < 7; ++d) jump.u16(103 + 2 * d, 0).u16(117 + 2 * d, 1439);
  jump.str(131, ";").str(267, "\x01").str(276, "MAIL");
  EXPECT_EQ(file.substr(kMenuRecord), jump.bytes);
}

TEST_F(JumpMenuTest, EscLeavesAndAMissingMenuFileIsARunTimeError) {
  start({{"MAIL", "Mail", "0", {}, {}}});
  keys("\x1b");
  door::open_jump_menu(door(), true);
  EXPECT_FALSE(std::filesystem::exists(tree.menu_dir() + "TTMP01.MNU"));

  std::filesystem::remove(tree.menu_dir() + "MAIN.MNU");
  keys("\r");
  try {
    door::open_jump_menu(door(), true);
    ADD_FAILURE() << "no run-time error";
  } catch (const platform::RunTimeError& e) {
    EXPECT_EQ(e.number, 2);
  }
}

// A jump that cannot be written whole (here: the file size limit cuts it
// short, as a full disk would) leaves RA the fallback it had, not a torn file.
TEST_F(JumpMenuTest, AJumpThatCannotBeWrittenLeavesTheFallback) {
  start({{"MAIL", "Mail", "0", {}, {}}});
  const std::string fallback(2 * kMenuRecord, 'f');
  tree.file("RA/MENUS/TTMP01.MNU", fallback);
  tree.write();
  keys("\r");
  rlimit was{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  rlimit small = was;
  small.rlim_cur = kMenuRecord + 100;
  auto* old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int number = 0;
  try {
    door::open_jump_menu(door(), true);
  } catch (const platform::RunTimeError& e) {
    number = e.number;
  } catch (const platform::ProgramEnd&) {
  }
  setrlimit(RLIMIT_FSIZE, &was);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(number, 101);
  EXPECT_TRUE(RaTree::read(tree.menu_dir() + "TTMP01.MNU") == fallback) << "torn";
  for (const auto& e : std::filesystem::directory_iterator(tree.menu_dir()))
    EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
}

TEST_F(JumpMenuTest, TheSysopsMenuLeavesTheCallerAlone) {
  start({{"SYSOP", "Sysop only", "9999", {}, {}}});
  door().screen.write("the menu as it was");
  const platform::TextScreen before = door().screen;
  td_->link->arrive("x");
  term::poll_input(door());  // the caller's key is buffered before Alt-M
  const std::string sent = td_->link->sent;
  keys("\x1b");
  door::open_jump_menu(door(), false);
  EXPECT_EQ(td_->link->sent, sent);
  EXPECT_TRUE(support::same_cells(door().screen, before));
  EXPECT_EQ(door().screen.cursor_column(), before.cursor_column());
  EXPECT_FALSE(door().link.sysop_only);
  EXPECT_EQ(term::read_key(door()), 'x');
}

}  // namespace FILE_LOCAL
}  // namespace

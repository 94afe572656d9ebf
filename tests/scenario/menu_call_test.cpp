// Whole calls of the menu: what the caller types, and what RA finds after.
#include "support/menu_call.h"

#include <gtest/gtest.h>

namespace {
namespace FILE_LOCAL {

using support::MenuCall;

// The arrow keys as an ANSI terminal sends them.
const std::string kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C", kLeft = "\x1b[D";

// Two columns: A B C at column 10 (rows 5-7), D E at column 40 (rows 5-6).
void two_columns(MenuCall& call) {
  // Each slot has a hot key, column, row and label. Delta is listed between Alpha and Bravo on
  // purpose: Down from Alpha must reach Bravo, so movement has to follow the positions and not the
  // list. Column and row 0 hide an entry but leave its hot key working.
  call.menu.slots = {{'A', 10, 5, "Alpha"}, {'D', 40, 5, "Delta"},   {'B', 10, 6, "|14Bravo"},
                     {'E', 40, 6, "Echo"},  {'C', 10, 7, "Charlie"}, {'H', 0, 0, "Hidden"}};
  // The last string is what chosen() reports. G is what a lone Esc picks. The x entry must stay
  // last, because one test removes it with pop_back.
  call.entries = {{"A", 7, "chose A"}, {"B", 7, "chose B"}, {"C", 7, "chose C"},
                  {"D", 7, "chose D"}, {"E", 7, "chose E"}, {"H", 7, "chose H"},
                  {"G", 7, "chose G"}, {"x", 7, "chose x"}};
}

TEST(MenuCall, KeysLeadToTheRightHandOff) {
  struct Case {
    const char* what;
    std::string keys;
    std::string chosen;
  } cases[] = {
      {"Enter on the first entry", "\r", "chose A"},
      {"down twice", kDown + kDown + "\r", "chose C"},
      {"up wraps to the column's last", kUp + "\r", "chose C"},
      {"down wraps to the first", kDown + kDown + kDown + "\r", "chose A"},
      {"an unknown sequence is no move; Ctrl-C is PgDn", "\x1b[1;3P" + std::string("\x03\r"),
       "chose B"},
      {"F1 from the caller is no hot key", "\x1bOP\x1bOQ\r", "chose A"},
      {"VT220 PgDn", "\x1b[6~\r", "chose B"},
      {"SS3 arrows as ANSI ones", "\x1bOB\x1bOB\x1bOC\x1bOD\r", "chose B"},
      {"right keeps the row when it can", kDown + kRight + "\r", "chose E"},
      {"right to a shorter column", kDown + kDown + kRight + "\r", "chose E"},
      {"left does not remember the row", kDown + kDown + kRight + kLeft + "\r", "chose B"},
      {"right on the rightmost stays", kRight + kRight + "\r", "chose D"},
      {"left on the leftmost stays", kLeft + "\r", "chose A"},
      {"a hot key, case-blind", "e", "chose E"},
      {"a hidden entry's hot key", "h", "chose H"},
      {"Esc followed by a key is that key",
       "\x1b"
       "d",
       "chose D"},
  };
  for (const Case& c : cases) {
    // Choosing an entry ends the call, so each case gets a new one. For example, Down, Down,
    // Right, Left goes Alpha, Bravo, Charlie, Echo, Bravo: the second column has no row 7, and
    // Left then keeps Echo's row 6.
    MenuCall call;
    two_columns(call);
    call.caller_types(c.keys, 1000);
    call.run();
    EXPECT_EQ(call.exit_code, 0) << c.what;
    EXPECT_EQ(call.chosen(), std::vector<std::string>{c.chosen}) << c.what;
  }
}

TEST(MenuCall, ALoneEscChoosesTheEscapeKey) {
  MenuCall call;
  two_columns(call);
  call.caller_types("\x1b", 1000);  // nothing follows
  call.run();
  // With no byte after it, Esc cannot be the start of an arrow sequence or of Esc plus a key, so
  // it counts as a key itself.
  EXPECT_EQ(call.chosen(), std::vector<std::string>{"chose G"});
}

TEST(MenuCall, NoMatchAnywhereTakesTheCallerBackToTheMenu) {
  MenuCall call;
  two_columns(call);
  call.entries.pop_back();  // no "x" entry
  // The menu's own entries no longer have an x, so the choice has to be found among the global
  // ones.
  call.global_entries = {{"X", 7, "global x"}};
  call.menu.slots.push_back({'X', 60, 10, "Global"});
  call.caller_types("x", 1000);
  call.run();
  EXPECT_EQ(call.chosen(), std::vector<std::string>{"global x"});
  std::string ttmp = call.temp_menu();
  // Three records of 464 bytes; the third, at 928, is the extra one that brings the caller back to
  // the menu.
  ASSERT_EQ(ttmp.size(), 3 * 464u);
  EXPECT_EQ(ttmp[2 * 464], 1);  // the return to MAIN
  // The menu name's text starts at offset 277 of the record.
  EXPECT_EQ(ttmp.substr(2 * 464 + 277, 4), "MAIN");
}

TEST(MenuCall, TheCallerSeesTheMenuAsTheSysopDoes) {
  MenuCall call;
  two_columns(call);
  // Down goes to Bravo and Right to Echo in the same row. Enter comes a second later, so the bar
  // is drawn on Echo before the call ends.
  call.caller_types(kDown + kRight, 1000);
  call.caller_types("\r", 2000);
  call.run();
  ASSERT_EQ(call.chosen(), std::vector<std::string>{"chose E"});
  support::CallerTerminal caller = call.caller_screen();
  // Rows 24 and 25 are left out of the comparison.
  EXPECT_EQ(support::screen_differences(caller, call.local_screen(), 1, 23), "");
  // The entries at their places, in the entries' colour; the bar on E.
  EXPECT_EQ(caller.row_text(5).substr(9, 5), "Alpha");
  // The colour code |14 takes up no room on the screen, so the label starts at column 10, index 9
  // of the row text.
  EXPECT_EQ(caller.row_text(6).substr(9, 5), "Bravo");
  EXPECT_EQ(caller.cell(10, 6).attr, 14);  // the label's own colour code
  EXPECT_EQ(caller.cell(10, 5).attr, 7);
  EXPECT_EQ(caller.row_text(6).substr(39, 4), "Echo");
  EXPECT_EQ(caller.cell(40, 6).attr, 0x1F);  // bright white on blue
  EXPECT_EQ(caller.cell(40, 5).attr, 7);
  EXPECT_NE(caller.row_text(1).find("MAIN MENU"), std::string::npos);
  // The caller record went back to RA.
  EXPECT_EQ(call.exitinfo().size(), 2363u);
}

TEST(MenuCall, AMenuWithoutVisibleEntriesTakesOnlyHotKeys) {
  MenuCall call;
  // One zero is enough to hide an entry, be it the column or the row.
  call.menu.slots = {{'A', 0, 3, "hidden"}, {'B', 5, 0, "hidden too"}};
  call.entries = {{"A", 7, "chose A"}, {"B", 7, "chose B"}};
  // With nothing visible there is no bar to move and nothing for Enter to choose, so these keys
  // must leave the call running until b arrives.
  call.caller_types(kDown + kUp + kRight + "\r", 1000);
  call.caller_types("b", 2000);
  call.run();
  EXPECT_EQ(call.chosen(), std::vector<std::string>{"chose B"});
}

TEST(MenuCall, WithoutTheMenuRecordTheDoorEndsAndTheFallbackStays) {
  // Two ways to lack the record: no file at all, and a file whose record belongs to another menu.
  for (bool file : {false, true}) {
    MenuCall call;
    two_columns(call);
    call.write_menu_config = file;
    if (file) call.menu.menu_name = "OTHER";
    call.run();
    EXPECT_EQ(call.exit_code, 0) << file;
    std::string ttmp = call.temp_menu();
    ASSERT_EQ(ttmp.size(), 2 * 464u) << file;
    // Offset 464 is the first byte of the second record. Both ways must leave it in place and
    // still exit with 0, with the log naming the file.
    EXPECT_EQ(ttmp[464], 9) << file;  // the fallback record
    EXPECT_NE(call.log().find("Tavisel.DAT"), std::string::npos) << call.log();
  }
}

TEST(MenuCall, AMissingScreenEndsWith254AfterAKey) {
  MenuCall call;
  two_columns(call);
  call.write_screen = false;
  // Here x is just the key that ends the wait at the error message; it does not choose the x
  // entry.
  call.caller_types("x", 1000);
  call.run();
  EXPECT_EQ(call.exit_code, 254);
  EXPECT_NE(call.caller_screen().row_text(1).find(" ANSI FILE NOT FOUND!!!!!! "),
            std::string::npos);
}

TEST(MenuCall, TheSysopsKeysWorkTheMenuToo) {
  MenuCall call;
  two_columns(call);
  // Local PgDn, Enter: the sysop's Down arrow is the hot key that takes a minute.
  call.sysop_types(std::string("\0Q", 2) + "\r", 1000);
  call.run();
  EXPECT_EQ(call.chosen(), std::vector<std::string>{"chose B"});
}

}  // namespace FILE_LOCAL
}  // namespace

namespace {
namespace FILE_LOCAL {

TEST(MenuCall, CtrlSListsWhoIsOnlineThenTheMenuComesBackWithTheBarInPlace) {
  MenuCall call;
  two_columns(call);
  call.caller_types(kDown, 1000);
  call.caller_types("\x13", 2000);  // Ctrl-S
  // This Enter answers the prompt after the list, and the one at 8000 picks the entry. Both are
  // needed: the first is used up before the menu is back.
  call.caller_types("\r", 4000);    // no message to send
  call.caller_types("\r", 8000);
  call.run();
  // Bravo was reached before the list was shown, so choosing it proves that the bar's position
  // outlived the detour.
  EXPECT_EQ(call.chosen(), std::vector<std::string>{"chose B"});
  support::CallerTerminal caller = call.caller_screen();
  EXPECT_NE(caller.row_text(1).find("MAIN MENU"), std::string::npos);
  // 0x1F is the bar's colour; Bravo without the bar would show 14, from its own colour code.
  EXPECT_EQ(caller.cell(10, 6).attr, 0x1F);  // the bar, back on Bravo
  EXPECT_NE(call.devices().link->sent.find("Joe Caller"), std::string::npos);  // the list was shown
}

}  // namespace FILE_LOCAL
}  // namespace

namespace {
namespace FILE_LOCAL {

TEST(MenuCall, AMenuMarkedAnimatedStillTakesTheSysopsExtendedKeys) {
  MenuCall call;
  two_columns(call);
  // The same two local keys as for the still menu must pick the same entry once the menu is marked
  // animated.
  call.menu.animated = 1;
  call.sysop_types(std::string("\0Q", 2) + "\r", 1000);  // local PgDn, Enter
  call.run();
  EXPECT_EQ(call.chosen(), std::vector<std::string>{"chose B"});
}

}  // namespace FILE_LOCAL
}  // namespace

// Whole calls that use the menu's extras: the jump menu, the music menu, the
// pop quiz, the help screen and the time warning.
#include <gtest/gtest.h>

#include "support/menu_call.h"
#include "support/setup_fixtures.h"

namespace {
namespace FILE_LOCAL {

using support::MenuCall;
using support::setup_fixtures::jump_menu_record_bytes;
using support::setup_fixtures::quiz_record_bytes;

// Size in bytes of one record of the temporary menu file. Two records make 928 bytes, with the
// second starting at offset 464, which is how the jump tests cut the file.
constexpr size_t kMenuRecord = 464;
const std::string kAnsiDown = "\x1b[B";
// The length 2 is passed because each key starts with a NUL byte: built from a plain literal, the
// string would end before its first character and be empty.
const std::string kAltM = std::string("\0\x32", 2), kAltP = std::string("\0\x19", 2);

// A slot and an entry belong together by their key, and the entry's text is what chosen() gives
// back, so a test tells from "chose B" which key was taken. Tests type lower-case letters for
// these upper-case keys, so they also rely on hot keys being case-blind.
void one_menu(MenuCall& call) {
  call.menu.slots = {{'A', 10, 5, "Alpha"}, {'B', 10, 6, "Bravo"}};
  call.entries = {{"A", 7, "chose A"}, {"B", 7, "chose B"}};
}

// The records stand in the order Files, Sysop menu, Mail, with the middle one closed to the caller
// by its 9999. The list shown is ordered differently: the sysop reaches Sysop menu with two Downs,
// so it comes third, after Files and Mail. A new target can shift the number of Downs the tests
// type.
void jump_targets(MenuCall& call) {
  call.tree().file("DOOR/menus.dat",
                   jump_menu_record_bytes({"FILES", "Files", "10", {}, {}}) +
                       jump_menu_record_bytes({"SYSOP", "Sysop menu", "9999", {}, {}}) +
                       jump_menu_record_bytes({"MAIL", "Mail", "10", {}, {}}));
}

// Reads a length-prefixed string: with 4 in the byte at 276, the text is bytes 277 to 280. The
// cast matters for lengths above 127, which a signed char would turn negative and so into a huge
// count.
std::string field(const std::string& record, size_t off) {
  return record.substr(off + 1, static_cast<uint8_t>(record[off]));
}

TEST(MenuExtras, TabAndAChoiceHandTheCallerToThatMenu) {
  MenuCall call;
  one_menu(call);
  jump_targets(call);
  call.caller_types("\t", 1000);
  call.caller_types(kAnsiDown + "\r", 2000);  // Files, Mail: the second
  call.run();
  EXPECT_EQ(call.exit_code, 0);
  std::string file = call.temp_menu();
  ASSERT_EQ(file.size(), 2 * kMenuRecord);
  EXPECT_EQ(field(file, 131), "MAIN header");
  std::string jump = file.substr(kMenuRecord);
  EXPECT_EQ(jump[0], 1);
  EXPECT_EQ(field(jump, 267), "\x01");
  EXPECT_EQ(field(jump, 276), "MAIL");
  // The sysop's menu is not offered to a caller of security 100.
  EXPECT_EQ(call.devices().link->sent.find("Sysop menu"), std::string::npos);
}

TEST(MenuExtras, TabWithoutMenusDatIsAnOrdinaryKey) {
  MenuCall call;
  one_menu(call);
  call.entries.push_back({"\t", 7, "chose tab"});
  // Position 0, 0 gives the key no place on the screen. The later Alt-M and b must add nothing:
  // the single string in chosen() shows that Tab had already ended the menu as a normal choice.
  call.menu.slots.push_back({'\t', 0, 0, "Tab"});
  call.caller_types("\t", 1000);
  call.sysop_types(kAltM, 2000);
  call.caller_types("b", 3000);
  call.run();
  EXPECT_EQ(call.chosen(), std::vector<std::string>{"chose tab"});
}

TEST(MenuExtras, TheSysopsJumpMenuLeavesTheCallersScreenAndKeysAlone) {
  // The same call with and without the sysop looking at the jump menu
  // between; the caller's B, typed meanwhile, waits for the menu.
  support::CallerTerminal screens[2];
  for (int with_menu = 0; with_menu < 2; ++with_menu) {
    SCOPED_TRACE(with_menu);
    MenuCall call;
    one_menu(call);
    jump_targets(call);
    if (with_menu) {
      call.sysop_types(kAltM, 1000);
      call.sysop_types("\x1b", 4000);
    }
    call.caller_types("b", 2000);
    call.run();
    EXPECT_EQ(call.chosen(), std::vector<std::string>{"chose B"});
    screens[with_menu] = call.caller_screen();
    EXPECT_EQ(call.devices().link->sent.find("Sysop menu"), std::string::npos);
    if (with_menu) {
      // The b is typed at 2000, while the jump menu is open from 1000 to the Esc at 4000. A call
      // that ended before 4000 would mean the key had reached the caller's menu too early.
      EXPECT_GE(call.devices().clock->monotonic_ms(), 4000u);
    }
  }
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      ASSERT_TRUE(support::same_look(screens[0].cell(col, row), screens[1].cell(col, row)))
          << col << "," << row;
}

TEST(MenuExtras, TheSysopJumpsTheCallerToAnyMenu) {
  MenuCall call;
  one_menu(call);
  jump_targets(call);
  call.sysop_types(kAltM, 1000);
  // The sysop's Down is a two-byte key, NUL and P, not the caller's escape sequence, so the
  // lengths must be given here too.
  call.sysop_types(std::string("\0P", 2) + std::string("\0P", 2) + "\r", 2000);  // Sysop menu
  call.run();
  EXPECT_EQ(call.exit_code, 0);
  std::string file = call.temp_menu();
  ASSERT_EQ(file.size(), 2 * kMenuRecord);
  EXPECT_EQ(field(file.substr(kMenuRecord), 276), "SYSOP");
}

TEST(MenuExtras, CtrlDSendsTheChosenTuneAndTheMenuComesBack) {
  MenuCall call;
  one_menu(call);
  call.tree().file("DOOR/ROCK.MUS", "\x1b[MFT200L8CDEFG\x0e");
  call.tree().file("DOOR/BLUES.MUS", "\x1b[MFT90L4EGA\x0e");
  call.caller_types("\x04", 1000);
  call.caller_types(kAnsiDown + "\r", 2000);  // BLUES, ROCK: the second
  call.caller_types("a", 4000);
  call.run();
  const std::string& sent = call.devices().link->sent;
  EXPECT_NE(sent.find("\x1b[MFT200L8CDEFG\x0e"), std::string::npos);
  EXPECT_EQ(sent.find("\x1b[MFT90L4EGA\x0e"), std::string::npos);
  EXPECT_EQ(call.chosen(), std::vector<std::string>{"chose A"});
  EXPECT_NE(call.caller_screen().row_text(1).find("MAIN MENU"), std::string::npos);
  EXPECT_EQ(call.exitinfo().size(), 2363u);
}

TEST(MenuExtras, AltPFromTheSysopPutsTheQuizAndAWrongAnswerHangsUp) {
  MenuCall call;
  one_menu(call);
  call.tree().file("DOOR/POPQUIZ.DAT",
                   quiz_record_bytes({"Two and two?", {"Three", "Four", "Five", "Six"}, 2, {}}));
  call.sysop_types(kAltP, 1000);
  // Answers count from 1 and the right one is 2, Four, so 3 picks Five.
  call.caller_types("3", 3000);
  call.run();
  EXPECT_EQ(call.exit_code, 0);
  auto& dtr = call.devices().link->dtr;
  ASSERT_FALSE(dtr.empty());
  EXPECT_FALSE(dtr.back());
  EXPECT_NE(call.devices().link->sent.find(" Sorry sir, You have been Terminated"),
            std::string::npos);
  EXPECT_TRUE(call.chosen().empty());  // RA finds the fallback menu
}

TEST(MenuExtras, AltPFromTheCallerDoesNothingAndARightAnswerGoesBackToTheMenu) {
  MenuCall call;
  one_menu(call);
  call.tree().file("DOOR/POPQUIZ.DAT",
                   quiz_record_bytes({"Two and two?", {"Three", "Four", "Five", "Six"}, 2, {}}));
  call.caller_types("\x1b[0y", 500);  // no key of the caller's starts it
  call.sysop_types(kAltP, 1000);
  call.caller_types("2", 3000);
  call.caller_types("b", 6000);
  call.run();
  EXPECT_EQ(call.chosen(), std::vector<std::string>{"chose B"});
  EXPECT_NE(call.devices().link->sent.find(" Hey! you are right! =) "), std::string::npos);
}

TEST(MenuExtras, AnEmptyMenuStackShowsTheHelpScreenAfterAKey) {
  MenuCall call;
  one_menu(call);
  call.tree().exitinfo().menu_pointer(2);  // an empty entry
  for (int i = 1; i <= 4; ++i) call.caller_types("x", 1000 * i * 10);
  call.run();
  EXPECT_EQ(call.exit_code, 254);
  const std::string& sent = call.devices().link->sent;
  EXPECT_NE(sent.find("EXITINFO.BBS wasnt found! mission aborted!"), std::string::npos);
  // The first page as the caller saw it before the fade cleared it: the
  // third clear after the message.
  size_t end = sent.find("mission aborted");
  // The loop stops at npos because npos + 1 wraps to 0, which would start the search again at the
  // top and match an earlier clear.
  for (int clears = 0; clears < 3 && end != std::string::npos; ++clears)
    end = sent.find("\x1b[2J", end + 1);
  ASSERT_NE(end, std::string::npos);
  support::CallerTerminal page_one;
  // The text ends just before the third clear, so the replayed terminal still shows the page.
  page_one.feed(sent.substr(0, end));
  EXPECT_NE(page_one.row_text(9).find("a better place =)"), std::string::npos);
  EXPECT_NE(page_one.row_text(20).find("Prepear yourself for the Ultimate program"),
            std::string::npos);
  EXPECT_EQ(sent.find("\xDB\xDB\xDB"), std::string::npos);  // never its pictures
  EXPECT_TRUE(call.temp_menu().empty());
}

TEST(MenuExtras, TheTimeWarningBoxComesOverTheMenu) {
  MenuCall call;
  one_menu(call);
  // Starting with three minutes puts both the two-minute and the one-minute warning inside the
  // call before the limit ends it.
  call.tree().exitinfo().time_limit(3);
  call.run();  // nobody types: the time runs out
  EXPECT_EQ(call.exit_code, 0);
  support::CallerTerminal caller = call.caller_screen();
  EXPECT_NE(caller.row_text(1).find("WARNING"), std::string::npos);
  EXPECT_NE(caller.row_text(3).find("  TimeLimit exceeded. Byebye"), std::string::npos);
  const std::string& sent = call.devices().link->sent;
  EXPECT_NE(sent.find("Time Left: 2 Mins\a"), std::string::npos);
  EXPECT_NE(sent.find("Time Left: 1 Min \a"), std::string::npos);
}

}  // namespace FILE_LOCAL
}  // namespace

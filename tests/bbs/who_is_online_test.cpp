/*
 * Checks the who-is-online command from the caller's side: keys are queued on a started door's
 * line, who_is_online runs, and the bytes sent are compared as text or replayed on a terminal. Its
 * number chooses the path: 255 only lists, 0 lists and then asks for a line, and a line number
 * goes straight to that line. From there a message can be typed, which is stored in the other
 * node's file in the semaphore directory. USERON.BBS and the configuration come from images, and a
 * changed configuration image counts only after load_config().
 */
#include "bbs/who_is_online.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bbs/node_files.h"
#include "door.h"
#include "records/useron_record.h"
#include "support/language_files.h"
#include "support/node_fixtures.h"
#include "support/screen_text.h"
#include "support/started_door.h"
#include "support/temp_dir.h"
#include "support/vterm_screen.h"

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;
using support::UseronEntry;

using support::trimmed;

// A screen row with each text starting at its column (1-based).
std::string row_with(std::initializer_list<std::pair<int, std::string>> texts) {
  std::string row(80, ' ');
  for (const auto& [column, text] : texts) row.replace(column - 1, text.size(), text);
  return trimmed(row);
}

// The tests look for both texts unbroken in the bytes sent, so a colour change in the middle of
// either would make them fail.
constexpr const char* kPrompt98 = "Choose a user (enter the line number): ";
constexpr const char* kNobody =
    "Sorry, there isn't anyone on that line\r\nPress (Enter) to continue:";

// Node 1 of a multi-line system "Demo BBS" run by "Sys Op"; RA in C:\RA,
// semaphores in C:\SEM. The caller is an ANSI caller on a started door.
class WhoIsOnlineTest : public ::testing::Test {
 protected:
  WhoIsOnlineTest() {
    fs::create_directories(tmp_.path() / "RA");
    fs::create_directories(tmp_.path() / "SEM");
    t_ = support::make_started_door();
    door().fs = platform::DosFs({{'C', tmp_.path().string()}});
    door().layer.ra_dir = "C:\\RA\\";
    door().call.node_number = 1;
    config_.multi_line(true)
        .semaphore_path("C:\\SEM\\")
        .system_name("Demo BBS")
        .sysop_name("Sys Op");
    load_config();
    support::node::load(door().record.bytes,
                        support::ExitInfoImage().user_name("Piet Pieters").bytes);
  }
  Door& door() { return **t_; }
  void load_config() { support::node::load(door().config.bytes, config_.bytes); }
  // Record n of the file stands for line n, so the order of the entries matters and a free line
  // needs an entry of its own.
  void useron(const std::vector<UseronEntry>& entries) {
    support::write_file(tmp_.path() / "RA/USERON.BBS", support::node::useron_file(entries));
  }
  // The caller types these keys.
  void types(std::string keys) { t_->link->arrive(std::move(keys)); }
  const std::string& sent() { return t_->link->sent; }
  bool sent_has(const std::string& text) { return sent().find(text) != std::string::npos; }
  // The caller's screen after everything sent so far.
  support::CallerTerminal caller_screen() {
    // A new terminal replays sent() from its start, so after sent() is cleared the next picture
    // begins on a blank screen.
    support::CallerTerminal screen;
    screen.feed(sent());
    return screen;
  }
  std::string node_file(int n) {
    fs::path p = tmp_.path() / ("SEM/Node" + std::to_string(n) + ".RA");
    // A missing file reads differently from an empty one, so a test can tell that nothing was
    // stored.
    return fs::exists(p) ? support::read_file(p) : std::string("(none)");
  }

  support::TempDir tmp_;
  std::unique_ptr<support::TestDoor> t_;
  support::ConfigImage config_;
};

// The name is cut to 28 characters and the city to 21 before backticks are doubled, so the
// doubling costs no room; control characters drop out. Status 255 shows the entry's own text, and
// Unknown stands in when that text is empty or the number has no name, such as 6.
TEST_F(WhoIsOnlineTest, ListLinesPlaceEachColumnAndShowCallersTextLiterally) {
  const struct {
    UseronEntry entry;
    const char* line;
  } cases[] = {
      {{"Ann de Vries", 1, "", 2400, "Assen", 2},
       "`x1:`a11:Ann de Vries`x30:`a15: 1`x37:2400`x48:Messages`x59:`a14:Assen`a11:\r\n"},
      {{"A `very long name for the list!", 12, "", 0, "A city name longer than 21", 0},
       "`x1:`a11:A ``very long name for the li`x30:`a15:12`x37: 0`x48:Browsing`x59:`a14:A city "
       "name longer th`a11:\r\n"},
      {{"Ctl\x18 Name", 3, "", 300, "C`ty\x0b!", 255, 0, "Gaming`"},
       "`x1:`a11:Ctl Name`x30:`a15: 3`x37:300`x48:Gaming```x59:`a14:C``ty!`a11:\r\n"},
      {{"Nobody Known", 4, "", 9600, "Hoorn", 255, 0, ""},
       "`x1:`a11:Nobody Known`x30:`a15: 4`x37:9600`x48:Unknown`x59:`a14:Hoorn`a11:\r\n"},
      {{"Odd Status", 200, "", 14400, "", 6},
       "`x1:`a11:Odd Status`x30:`a15:200`x37:14400`x48:Unknown`x59:`a14:`a11:\r\n"},
  };
  for (const auto& c : cases) {
    UseronRecord r;
    support::node::load(r.bytes, support::useron_record_bytes(c.entry));
    EXPECT_EQ(bbs::who_list_line(door(), r), c.line) << c.entry.name;
  }
  // The d196,27 code repeats character 196, or 0xC4, 27 times: the underline that the next test
  // finds on the caller's screen.
  EXPECT_EQ(bbs::who_list_heading(door()),
            "`x27:`a15:Callers On-Line to Demo BBS\r\n"
            "`x27:`a12:`d196,27:\r\n"
            "`a10:\r\n"
            "`x1:Name                         Line   BaudRate   Status     Location\r\n"
            "`a2:`d196,79:\r\n");
}

TEST_F(WhoIsOnlineTest, ListLeavesOutFreeMisplacedAndHiddenSysopEntries) {
  useron({{"Ann", 1, "", 2400, "Assen", 2},
          {"Bob", 5},     // record 2 claiming line 5
          {"", 3},        // free
          {"Sys Op", 4},  // hidden when CONFIG.RA says so
          {"Eve", 5, "", 1200, "Ede", 1}});
  config_.exclude_sysop(true);
  load_config();
  bbs::who_is_online(door(), 255);
  support::CallerTerminal screen = caller_screen();
  const std::string underline(27, '\xc4'), rule(79, '\xc4');
  const std::string expected[] = {
      "",
      row_with({{27, "Callers On-Line to Demo BBS"}}),
      row_with({{27, underline}}),
      "",
      "Name                         Line   BaudRate   Status     Location",
      rule,
      row_with({{1, "Ann"}, {30, " 1"}, {37, "2400"}, {48, "Messages"}, {59, "Assen"}}),
      row_with({{1, "Eve"}, {30, " 5"}, {37, "1200"}, {48, "File Xfer"}, {59, "Ede"}}),
      "",
  };
  for (int r = 1; r <= 9; ++r) EXPECT_EQ(trimmed(screen.row_text(r)), expected[r - 1]) << r;
  EXPECT_EQ(screen.cell(27, 2).attr, 15);
  EXPECT_EQ(screen.cell(27, 3).attr, 12);
  EXPECT_EQ(screen.cell(1, 6).attr, 2);
  EXPECT_EQ(screen.cell(1, 7).attr, 11);   // name
  EXPECT_EQ(screen.cell(31, 7).attr, 15);  // line, speed and status
  EXPECT_EQ(screen.cell(59, 7).attr, 14);  // city
  EXPECT_FALSE(sent_has(kPrompt98));       // 255 only lists

  config_.exclude_sysop(false);
  load_config();
  bbs::who_is_online(door(), 255);
  EXPECT_TRUE(sent_has("Sys Op"));
}

TEST_F(WhoIsOnlineTest, LineNumberTakesTwoDigitsWithoutALeadingZero) {
  useron({{"Ann", 1}});
  // The first Enter closes the number field, the second answers "Press (Enter)".
  types("0123\r\r");  // the 0 and the 3 are ignored: line 12, where nobody is
  bbs::who_is_online(door(), 0);
  EXPECT_TRUE(sent_has(std::string(kPrompt98) + "12\r\n" + kNobody));

  t_->link->sent.clear();
  types(std::string("1\b4\x00\x31\r\r", 7));  // backspace, then an extended key that is no digit
  bbs::who_is_online(door(), 0);
  EXPECT_TRUE(sent_has(std::string(kPrompt98) + "1\b \b4\r\n" + kNobody));

  t_->link->sent.clear();
  types("\b\r");  // nothing typed: nothing more happens
  bbs::who_is_online(door(), 0);
  EXPECT_TRUE(sent_has(std::string(kPrompt98) + "\r\n"));
  EXPECT_FALSE(sent_has("Sorry"));
}

TEST_F(WhoIsOnlineTest, NobodyOnTheLineWhenMissingFreeOrTheHiddenSysop) {
  config_.exclude_sysop(true);
  load_config();
  useron({{"Ann", 1}, {"Sys Op", 2}, {"", 3}});
  for (uint8_t n : {2, 3, 9}) {
    t_->link->sent.clear();
    types("\r");
    bbs::who_is_online(door(), n);
    EXPECT_EQ(sent(), std::string("\r\n") + kNobody) << int(n);
  }
  // No USERON.BBS: the list is only its heading, and no line is asked for.
  fs::remove(tmp_.path() / "RA/USERON.BBS");
  t_->link->sent.clear();
  bbs::who_is_online(door(), 0);
  EXPECT_EQ(trimmed(caller_screen().row_text(6)), std::string(79, '\xc4'));
  EXPECT_EQ(caller_screen().cursor_row(), 8);  // one more line end, then nothing
  EXPECT_FALSE(sent_has(kPrompt98));
  types("\r");
  t_->link->sent.clear();
  bbs::who_is_online(door(), 1);
  EXPECT_EQ(sent(), std::string("\r\n") + kNobody);
}

TEST_F(WhoIsOnlineTest, DoNotDisturbNamesTheCallersFirstName) {
  // 0x08 marks the entry as do not disturb. The first name runs to the first blank, and its
  // backtick reaches the caller as a plain character instead of starting a code.
  useron({{"Ann", 1}, {"Jo`e Bloggs", 2, "", 0, "", 0, 0x08}});
  types("\r");
  bbs::who_is_online(door(), 2);
  EXPECT_EQ(sent(), "\r\nJo`e doesn't wish to be disturbed.\r\nPress (Enter) to continue:");
  EXPECT_EQ(node_file(2), "(none)");
}

TEST_F(WhoIsOnlineTest, MessageIsStoredInTheOtherNodesFileAndReportedSent) {
  useron({{"Ann", 1}, {"Bob Smith", 2}});
  types("Hi Bob, `S for you\r");  // a backtick cannot be typed into the field
  bbs::who_is_online(door(), 2);
  support::CallerTerminal screen = caller_screen();
  EXPECT_EQ(trimmed(screen.row_text(3)), "Message to Bob Smith");
  EXPECT_EQ(screen.cell(1, 3).attr, 11);
  const std::string typed = "Hi Bob, S for you";  // in the 78-character field
  // The 17 typed characters are followed by 61 fill characters, 0xB0, up to the field's 78.
  EXPECT_EQ(trimmed(screen.row_text(4)), ":" + typed + std::string(78 - typed.size(), '\xb0'));
  EXPECT_EQ(screen.cell(1, 4).attr, 15);
  EXPECT_EQ(trimmed(screen.row_text(6)), "Processing...Message sent");
  EXPECT_EQ(screen.cell(1, 6).attr, 3);
  // The sender's name and node number, 1, come before the quoted message.
  EXPECT_EQ(node_file(2),
            "\r\n\r\n\x0b]497 Piet Pieters \x0b]496 1:\r\n\"Hi Bob, S for you\"\r\n\r\n"
            "\x0b]258\x01\r\n");
}

TEST_F(WhoIsOnlineTest, EmptyOrUnstorableMessagesAreNotSent) {
  useron({{"Ann", 1}, {"Bob Smith", 2}});
  // Escape throws away the text already typed, so both endings stop before "Processing" and leave
  // no file.
  for (const char* keys : {"\r", "Never mind\x1b"}) {
    SCOPED_TRACE(keys);
    t_->link->sent.clear();
    types(keys);
    bbs::who_is_online(door(), 2);
    EXPECT_TRUE(sent_has("\r\nAborted.\r\n"));
    EXPECT_FALSE(sent_has("Processing"));
    EXPECT_EQ(node_file(2), "(none)");
  }

  // The semaphore directory is gone: the caller is told, not "Message sent".
  config_.semaphore_path("C:\\GONE\\");
  load_config();
  t_->link->sent.clear();
  types("Hello\r");
  bbs::who_is_online(door(), 2);
  EXPECT_TRUE(sent_has("Processing...Aborted.\r\n"));
  EXPECT_FALSE(sent_has("Message sent"));
}

}  // namespace FILE_LOCAL
}  // namespace

/*
 * Checks the two sysop status rows, 24 and 25, which the screen keeps apart from the caller's
 * 25-row picture. The fixture fills the door's caller, configuration and modem records from byte
 * images; the tests change an image or the door, draw a page and read text and colour back by
 * column. show_status_page skips a page already shown, redraw_status_page draws it again, and the
 * page in force is kept in the caller record. Changes to the fixture's caller image reach the door
 * only through reload(). The last test works on dates alone, without a door.
 */
#include "bbs/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "bbs/language_state.h"
#include "door.h"
#include "fakes/fake_clock.h"
#include "fakes/recording_view.h"
#include "support/exitinfo_offsets.h"
#include "support/language_files.h"
#include "support/node_fixtures.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "support/test_door.h"

namespace {
namespace FILE_LOCAL {

using support::row_text;
using support::status_attribute;
using support::status_text;
using support::trimmed;
using support::node::row_attribute;

constexpr int kStatus = 0x1F;     // white on blue
// The pair 14 on 4 given to status_colours() is 4 * 16 + 14 = 0x4E; the blink bit 0x80 makes it
// 0xCE.
constexpr int kHighlight = 0xCE;  // yellow on red, blinking

// A caller on node 3, Tuesday 22 December 2026 at 14:30, paging by the hours
// 08:00-23:00 (no PageStat.RA), an ANSI and AVATAR terminal.
class StatusLineTest : public ::testing::Test {
 protected:
  StatusLineTest() {
    t_ = support::make_test_door();
    door().fs = platform::DosFs({{'C', tmp_.path().string()}});
    std::filesystem::create_directories(tmp_.path() / "RA");
    door().layer.ra_dir = "C:\\RA\\";
    support::node::load(door().record.bytes, support::node::rich_caller().bytes);
    // The first colour pair, 15 on 1, gives kStatus and the second, 14 on 4, kHighlight. Day 2 is
    // Tuesday, so 14:30 on the fixture's clock falls inside the paging hours.
    support::node::load(door().config.bytes, support::ConfigImage()
                                                 .status_colours(15, 1, 14, 4)
                                                 .paging_hours(2, "08:00", "23:00")
                                                 .bytes);
    support::node::load(door().modem.bytes, support::ModemImage().error_free_text("ARQ/V42").bytes);
    door().lang->language_name = "Nederlands";
    door().call.node_number = 3;
    door().call.ansi_mode = true;
    door().call.avatar_mode = true;
  }
  Door& door() { return **t_; }
  std::string row(int r) {
    return trimmed(r >= 24 ? support::status_text(door().screen, r) : row_text(door().screen, r));
  }
  void page_stat(std::string_view text) {
    support::write_file(tmp_.path() / "RA/PAGESTAT.RA", text);
  }
  support::ExitInfoImage& caller() { return caller_; }
  // Copies the caller image into the door's record; a change made through caller_ or caller()
  // shows on no page until this has run.
  void reload() { support::node::load(door().record.bytes, caller_.bytes); }

  support::TempDir tmp_;
  std::unique_ptr<support::TestDoor> t_;
  support::ExitInfoImage caller_ = support::node::rich_caller();
};

struct PageRows {
  int page;
  const char* upper;
  const char* lower;
};

// The pages run in order, so each differs from the one shown before it and show_status_page draws
// it. The age on page 2 follows from the clock: born 23-Dec-80, today 22-Dec-26, so the birthday
// is a day away and the age is 45, not 46.
TEST_F(StatusLineTest, EveryPageShowsTheCallersDataOnRows24And25) {
  const PageRows pages[] = {
      {1, "Piet Pieters of Groningen at 14400/ARQ/V42 bps            [PAGE ON]  [Line: 3]",
       "Security: 250   Time: 42 mins              [ANSI] [AVT]              [F9]=Help"},
      {2, "Voice#: 050-7654321   Last Call    : 21:15 on 30-Nov-26  First Call : 14-Feb-95",
       "Data #: 050-1234567   Times Called : 77        Age : 45   Birthdate : 23-Dec-80"},
      {3, "UpLoads: 1024k, 12 files        Downloads: 20480k, 345 files",
       "Flags: (A):X-------  (B):-------X  (C):XXXXXXXX  (D):--------"},
      {4, "Last Caller: Anna Maria Berg    Total System Calls : 123456        [Time:14:30]",
       "Next Event: 03:30, errlvl: 99, Com: pays in kind"},
      {5, "Msgs posted    : 321         Highread : 98765          Nederlands  Group : 3",
       "Netmail credit : 750         Handle   : Pietje"},
      {6, "          F1 Caller  F2 Personal  F3 Transfers  F4 System  F5 Messages",
       "       F6 This page  F7 EMSI  F8 Plain bar  F9 Sysop keys  F10 Hide status"},
      {7, "Caller did not log in with EMSI", ""},
      {8, "", ""},
      // The menu door's own sysop keys, Alt-M and Alt-P, are listed too.
      {9, "Alt: C Chat  E Edit  H Hang up  J Shell  L Lock out  M Jump menu  N Sysop next",
       "Alt: O Paging  P Pop quiz  Q Quit  S Security  G Noise  F1-F10 RA  Up/Dn: +1/-1"},
  };
  for (const PageRows& p : pages) {
    SCOPED_TRACE(p.page);
    bbs::show_status_page(door(), p.page);
    EXPECT_EQ(door().record.status_line(), p.page);
    EXPECT_EQ(row(24), p.upper);
    EXPECT_EQ(row(25), p.lower);
    // The whole width is in the status colour, the blanks after the text too.
    EXPECT_EQ(status_attribute(door().screen, 24), kStatus);
    EXPECT_EQ(status_attribute(door().screen, 25), kStatus);
  }
  // Pages 8 and 10 both show no text, and only the colour tells them apart: page 8 fills the rows
  // with the status colour, page 10 leaves them in 7.
  bbs::show_status_page(door(), 10);
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(status_attribute(door().screen, 24), 7);
  EXPECT_EQ(status_attribute(door().screen, 25), 7);
}

TEST_F(StatusLineTest, PageOneMarksTheCallersState) {
  struct Case {
    const char* name;
    void (*set)(support::ExitInfoImage&, Door&);
    const char* upper;
    const char* lower;
  };
  const Case cases[] = {
      {"long name, city and speed are cut before [EMSI] and the paging field",
       [](support::ExitInfoImage& r, Door& d) {
         // With [EMSI] shown, name, " of " and city share the first 50 columns: 35 + 4 leaves 11,
         // so the city ends at "Hoogezand-S" and the speed is dropped altogether.
         r.user_name("Bartholomeus van Oosterhout-Vermeul").location("Hoogezand-Sappemeer");
         r.u8(support::exitinfo::kEmsiLogin, 1);
         d.call.node_number = 123;
       },
       "Bartholomeus van Oosterhout-Vermeul of Hoogezand-S [EMSI] [PAGE ON]  [Line:123]",
       "Security: 250   Time: 42 mins              [ANSI] [AVT]              [F9]=Help"},
      {"an empty error-free text still gives the slash; RIP wins over ANSI and AVATAR",
       [](support::ExitInfoImage& r, Door& d) {
         r.rip_mode(true);
         d.modem.bytes[843] = 0;
       },
       "Piet Pieters of Groningen at 14400/ bps                   [PAGE ON]  [Line: 3]",
       "Security: 250   Time: 42 mins              [RIP]                     [F9]=Help"},
      {"an error-free text with its own slash; sysop next; ANSI alone",
       [](support::ExitInfoImage& r, Door& d) {
         r.u8(support::exitinfo::kSysopNext, 1);
         // A slash is put between speed and text, but a text that begins with its own slash gets
         // no second one: 14400/MNP against 14400/ARQ/V42.
         support::node::load(d.modem.bytes, support::ModemImage().error_free_text("/MNP").bytes);
         d.call.avatar_mode = false;
       },
       "Piet Pieters of Groningen at 14400/MNP bps                [PAGE ON]  [Line: 3]",
       "Security: 250   Time: 42 mins         [SN] [ANSI]                    [F9]=Help"},
      {"no error correction, a plain terminal, a high security level",
       [](support::ExitInfoImage& r, Door& d) {
         // The modem image still holds ARQ/V42; the caller's flag alone takes the slash and the
         // text away. 65535, the largest 16-bit value, fills the five places that 250 is padded
         // to, so Time: keeps its column.
         r.u8(support::exitinfo::kErrorFreeConnect, 0).security(65535).time_limit(1000);
         d.call.ansi_mode = d.call.avatar_mode = false;
       },
       "Piet Pieters of Groningen at 14400 bps                    [PAGE ON]  [Line: 3]",
       "Security: 65535 Time: 1000 mins                                      [F9]=Help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases change the node number, the terminal modes and the modem text as well as the image, so
    // all of these are set back first.
    caller_ = support::node::rich_caller();
    door().call.node_number = 3;
    door().call.ansi_mode = door().call.avatar_mode = true;
    support::node::load(door().modem.bytes, support::ModemImage().error_free_text("ARQ/V42").bytes);
    c.set(caller_, door());
    reload();
    // Page 1 is already up after the first case, and show_status_page would then leave the old
    // text standing.
    bbs::redraw_status_page(door(), 1);
    EXPECT_EQ(row(24), c.upper);
    EXPECT_EQ(row(25), c.lower);
    EXPECT_EQ(status_text(door().screen, 24).find("[Line:"), 69u);
  }
}

// PAGESTAT.RA is looked at again when the page is redrawn, so one door can take the cases in turn.
// At 14:30 the hours allow paging, which is why only status 2 turns it off in the table.
TEST_F(StatusLineTest, PageOneShowsWhetherTheCallerMayPageNow) {
  const struct {
    const char* page_stat;
    const char* expected;
  } cases[] = {
      {"2\r\n", "[PAGE OFF]"},
      {"3\r\n", "[PAGE ON]"},
      {"1\r\n", "[PAGE ON]"},
      // A status the paging check does not know pages by the hours, like 1.
      {"7\r\n", "[PAGE ON]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page_stat);
    page_stat(c.page_stat);
    bbs::redraw_status_page(door(), 1);
    // The field starts at column 59 and is ten wide, the length of [PAGE OFF]; [PAGE ON] is one
    // shorter, so only the start of the field is matched.
    EXPECT_EQ(status_text(door().screen, 24).substr(58, 10).find(c.expected), 0u);
  }
  // Outside Tuesday's hours the configured period says no.
  page_stat("1\r\n");
  t_->clock->set_time({2026, 12, 22, 23, 30, 0, 0, 2});
  bbs::redraw_status_page(door(), 1);
  EXPECT_EQ(status_text(door().screen, 24).substr(58, 10), "[PAGE OFF]");
}

// The three colour ranges together cover all 80 columns, so the highlight may neither spill over
// nor stop short.
TEST_F(StatusLineTest, WantsChatIsHighlightedOverColumns57To68) {
  caller_.wants_chat(true);
  reload();
  bbs::show_status_page(door(), 1);
  EXPECT_EQ(status_text(door().screen, 25).substr(56, 12), "[WANTS CHAT]");
  EXPECT_EQ(status_attribute(door().screen, 25, 57, 68), kHighlight);
  EXPECT_EQ(status_attribute(door().screen, 25, 1, 56), kStatus);
  EXPECT_EQ(status_attribute(door().screen, 25, 69, 80), kStatus);
}

TEST_F(StatusLineTest, PageSevenSplitsTheEmsiSoftwareAtItsLastBlank) {
  caller_.u8(support::exitinfo::kEmsiLogin, 1);
  reload();
  bbs::show_status_page(door(), 7);
  EXPECT_EQ(row(24), "EMSI software: Terminate");
  EXPECT_EQ(row(25), std::string("Version: 5.00") + std::string(59, ' ') + "ZMO,HYD");
  EXPECT_EQ(status_text(door().screen, 25).substr(72, 7), "ZMO,HYD");  // ends at column 79

  // A software text without a blank is taken whole as the name and leaves the version empty. The
  // second call empties the text shown at the right of row 25.
  caller_.str(2138, "Frontier").str(2097, "");
  reload();
  bbs::redraw_status_page(door(), 7);
  EXPECT_EQ(row(24), "EMSI software: Frontier");
  EXPECT_EQ(row(25), "Version:");
}

TEST_F(StatusLineTest, PageFourLeavesOutAnEventAndABlankComment) {
  // Zero in this byte switches the event off: the time gives way to "none" and the errorlevel to
  // 0. A comment of nothing but blanks counts as empty, so no Com: part follows.
  caller_.u8(1257, 0).comment("    ").last_caller("");
  reload();
  bbs::show_status_page(door(), 4);
  const std::string upper = "Last Caller:     Total System Calls : 123456";
  // The empty name pulls the system calls to the left, but the clock keeps column 68: 44
  // characters and 23 blanks come before it.
  EXPECT_EQ(row(24), upper + std::string(67 - upper.size(), ' ') + "[Time:14:30]");
  EXPECT_EQ(row(25), "Next Event: none, errlvl: 0");
}

TEST_F(StatusLineTest, ShownPagesAreRedrawnOnlyWhenForced) {
  bbs::show_status_page(door(), 3);
  // A marker in the first status cell: it survives if nothing is drawn, while drawing page 3 puts
  // the U of UpLoads over it.
  door().screen.put_status(1, 1, {'#', 7});
  bbs::show_status_page(door(), 3);  // already shown: nothing
  EXPECT_EQ(door().screen.status_at(1, 1).ch, '#');
  bbs::redraw_status_page(door(), 3);
  EXPECT_EQ(door().screen.status_at(1, 1).ch, 'U');
  // Both functions ignore these numbers, which lie outside pages 1-10: the marker stays and the
  // record still says page 3.
  for (int n : {0, 11, 21, -1, -9}) {
    door().screen.put_status(1, 1, {'#', 7});
    bbs::show_status_page(door(), n);
    bbs::redraw_status_page(door(), n);
    EXPECT_EQ(door().screen.status_at(1, 1).ch, '#') << n;
    EXPECT_EQ(door().record.status_line(), 3) << n;
  }
  bbs::show_status_page(door(), bbs::kHiddenPage);
  door().screen.put_status(1, 1, {'#', 0x1F});
  bbs::redraw_status_page(door(), bbs::kHiddenPage);  // page 10 over page 10 writes nothing
  EXPECT_EQ(door().screen.status_at(1, 1).ch, '#');
  EXPECT_EQ(door().record.status_line(), 10);
  // A record without a page: the current page drawn again is the hidden one.
  door().record.set_status_line(0);
  bbs::redraw_status_line(door());
  EXPECT_EQ(door().record.status_line(), bbs::kHiddenPage);
  door().record.set_status_line(5);
  bbs::redraw_status_line(door());
  EXPECT_EQ(row(24).substr(0, 12), "Msgs posted ");
}

// The caller's picture keeps its 25 rows; only a local call on a console
// with no room below the picture keeps output to rows 1-23 under a page.
TEST_F(StatusLineTest, OnlyALocalCallOnASmallConsoleKeepsOutputToRows1To23) {
  const struct {
    bool local;
    // The 25 picture rows and 2 status rows need 27, so a local console of 26 is still one short
    // and gets the smaller area.
    int console_rows;  // 0: no console
    int bottom;        // under a page 1-9
  } cases[] = {{false, 0, 25}, {false, 24, 25}, {false, 27, 25}, {true, 0, 23},
               {true, 25, 23}, {true, 26, 23},  {true, 27, 25},  {true, 40, 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.local) + " " + std::to_string(c.console_rows));
    auto t = support::make_test_door();
    Door& d = **t;
    d.call.local_mode = c.local;
    fakes::FakeClock clock;
    auto view = std::make_unique<fakes::RecordingView>(clock);
    view->terminal_rows = c.console_rows;
    if (c.console_rows) d.dev.view = std::move(view);
    auto& s = d.screen;
    s.attribute = 0x2A;
    // Row 25 is lost when output ends at row 23, so the cursor has to be pulled up with its column
    // kept: (12, 25) becomes (12, 23).
    s.set_cursor_absolute(12, 25);
    bbs::show_status_page(d, 2);
    EXPECT_EQ(s.window_bottom(), c.bottom);
    EXPECT_EQ(s.output_bottom(), c.bottom);
    EXPECT_EQ(s.cursor_column(), 12);
    EXPECT_EQ(s.cursor_row(), c.bottom);
    EXPECT_EQ(s.attribute, 0x2A);                               // the text colour is put back
    EXPECT_EQ(support::screen_text(s), std::string(25, '\n'));  // the picture untouched
    s.set_cursor_absolute(40, 9);
    bbs::show_status_page(d, 10);
    EXPECT_EQ(s.window_top(), 1);
    EXPECT_EQ(s.window_bottom(), 25);
    EXPECT_EQ(s.cursor_column(), 40);
    EXPECT_EQ(s.cursor_row(), 9);
    EXPECT_EQ(s.attribute, 0x2A);
  }
}

// Dates are month-day-year. A birth year above today's two digits belongs to the last century: for
// 80 in 26 that is 126 - 80 = 46, less 1 while the birthday is still to come. A text that is no
// such date, or has a month or day out of range, gives 0, the same answer as for a caller born
// this year.
TEST(CallerAge, CountsWholeYearsFromATwoDigitBirthYear) {
  const struct {
    const char* birth;
    const char* today;
    int age;
  } cases[] = {
      {"03-05-01", "03-05-26", 25},  // birthday today
      {"03-06-01", "03-05-26", 24},  // tomorrow
      {"02-28-01", "03-05-26", 25},  // an earlier month
      {"12-23-80", "12-22-26", 45},  // last century, the day before the birthday
      {"12-22-80", "12-22-26", 46}, {"01-01-27", "06-01-26", 99},  // a year after this one is 1927
      {"05-05-26", "06-01-26", 0},                                 // born this year
      {"13-01-80", "06-01-26", 0},                                 // no such month
      {"00-10-80", "06-01-26", 0},  {"01-32-80", "06-01-26", 0},
      {"01-00-80", "06-01-26", 0},  {"1-1-80", "06-01-26", 0},  // not two digits each
      {"", "06-01-26", 0},          {"ab-cd-ef", "06-01-26", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(bbs::caller_age(c.birth, c.today), c.age) << c.birth;
}

}  // namespace FILE_LOCAL
}  // namespace

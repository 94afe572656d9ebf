// The sysop's picture against the caller's, case by case: the smallest case
// of each way they have parted, written through the door's real output path
// for a remote caller, then held against the caller's terminal (libvterm)
// both on the local screen and as console watchers of 25, 27, 24 and 20 rows
// see it, with the status line shown where the case says.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bbs/status_line.h"
#include "door/bar_styles.h"
#include "door/menu_door_state.h"
#include "support/chat_script.h"
#include "support/language_files.h"
#include "support/sauce_art.h"
#include "support/started_door.h"
#include "support/temp_dir.h"
#include "support/vterm_screen.h"
#include "term/door_device.h"
#include "term/line_input.h"
#include "term/show_file.h"
#include "term/terminal.h"
#include "tools/line_chat.h"

namespace {
namespace FILE_LOCAL {

using support::bytes;

// utf8: a terminal of the xterm kind, drawn with libvterm's own conventions.
enum class Caller { ansi, avatar, utf8 };

struct Case {
  const char* what;
  Caller caller;
  bool status;  // a status page shown (page 1), as every served call starts
  std::function<void(support::TestDoor&)> run;
  // What the caller's screen must show, beside agreeing with the sysop's.
  std::function<void(const support::CallerTerminal&)> caller_sees;
  // Control bytes of stored text show as glyphs here; the caller's terminal
  // would act on them, so it is sent question marks in their place.
  bool glyphs_are_question_marks = false;
};

std::string row_start(const support::CallerTerminal& t, int row, size_t n) {
  return t.row_text(row).substr(0, n);
}

// Where the two pictures part, or empty.
std::string differences(const Case& c) {
  // An xterm-like caller starts as an ANSI door too; the utf8 flag on the link and the conventions
  // of the terminal built below set it apart.
  auto t = support::make_started_door(c.caller == Caller::avatar ? support::Terminal::avatar
                                                                 : support::Terminal::ansi);
  Door& door = **t;
  t->link->utf8 = c.caller == Caller::utf8;
  if (c.status) bbs::redraw_status_page(door, 1);
  term::clear_screen(door);
  c.run(*t);
  support::CallerTerminal caller(c.caller == Caller::avatar ? support::Conventions::avatar
                                 : c.caller == Caller::utf8 ? support::Conventions::vt
                                                            : support::Conventions::bbs);
  // The whole byte stream is replayed at once after run has ended, so end pictures are compared
  // and nothing in between. The clear above is part of the stream, and gives both sides the same
  // blank start.
  caller.feed(t->link->sent);
  if (c.caller_sees) c.caller_sees(caller);
  platform::TextScreen local = door.screen;
  for (int r = 1; r <= 25 && c.glyphs_are_question_marks; ++r)
    for (int col = 1; col <= 80; ++col)
      if (local.at(col, r).ch < 32) local.put(col, r, {'?', local.at(col, r).attr});
  // Each watcher looks once at the finished screen. 27 rows is taller than the 25 of the screen,
  // while 24 and 20 are shorter and cannot show all of it.
  std::vector<support::ViewWatcher> watchers;
  for (int rows : {25, 27, 24, 20}) {
    watchers.emplace_back(rows);
    watchers.back().look(local);
  }
  return support::pictures_differ(caller, local, watchers);
}

void write(Door& door, const std::string& text) { term::door_write(door, text); }

// A line chat in which each party types a number of lines, then both one more.
std::function<void(support::TestDoor&)> chat(int lines) {
  // The count is captured by value, since the lambda runs after chat has returned. Two rounds put
  // the last line on row 8; fourteen are enough to make the chat scroll, and its last line then
  // stands on row 23.
  return [lines](support::TestDoor& t) {
    Door& d = *t;
    d.layer.chat_start_text = "Chat begins";
    support::ChatScript script(t);
    for (int i = 0; i < lines; ++i)
      script.sysop("sysop " + std::to_string(i) + "\r")
          .caller("caller " + std::to_string(i) + "\r");
    // One line typed by two hands: the sysop leaves it unfinished and the caller completes it, so
    // "last words" in a row proves that both sides' typing went to one place. The sysop's Esc then
    // ends the chat.
    script.sysop("last wo").caller("rds").sysop("\x1b");
    tools::line_chat(d, tools::ChatKind::split);
  };
}

// A directory of the run's own for screen and animation files.
const support::TempDir& picture_files();

// A line chat whose sysop opens a capture log with a typed name (a mistyped
// letter rubbed out), closes it and cancels a second open, each party typing.
void chat_with_capture(support::TestDoor& t) {
  Door& d = *t;
  d.layer.chat_start_text = "Chat begins";
  const std::string name = (picture_files().path() / "capture.log").string();
  // Ctrl-A opens or closes depending on whether a log is open: the first asks for the name, the
  // second closes the log, the third asks again and is given blanks alone, which cancels. The
  // lines typed in between show that chat goes on after each step. The script object is gone
  // before line_chat starts, so its steps must be stored with the test door.
  support::ChatScript(t)
      .sysop("one\r")
      .sysop("\x01")
      .sysop(name + "x\b\r")
      .caller("two\r")
      .sysop("\x01")
      .sysop("three\r")
      .sysop("\x01")
      .sysop("  \r")
      .caller("four\r")
      .sysop("last wo")
      .caller("rds")
      .sysop("\x1b");
  tools::line_chat(d, tools::ChatKind::split);
}

// The static is made on first use and lasts until the program ends, so that the cases share one
// directory, and a file stays in place for as long as a door has it open.
const support::TempDir& picture_files() {
  static const support::TempDir dir;
  return dir;
}

// Shows a screen file as the menu does.
void show(Door& door, const std::string& bytes) {
  const support::TempDir& dir = picture_files();
  support::write_file(dir.path() / "ART.ANS", bytes);
  door.fs = platform::DosFs({{'C', dir.path().string()}});
  EXPECT_EQ(term::show_file(door, "C:\\ART.ANS", "", false), term::kShowDone);
}

TEST(SysopPicture, EachWayThePicturesPartedIsMended) {
  // 23 line breaks take the cursor from row 1 to row 24. The second case adds two, which asks for
  // row 26 and so scrolls once: BOTTOM ends on row 25 and TOP is gone.
  std::string lines;
  for (int i = 0; i < 23; ++i) lines += "\r\n";
  const Case cases[] = {
      {"1: 25 rows with the status line shown", Caller::ansi, true,
       [&](support::TestDoor& t) {
         Door& d = *t;
         write(d, "TOP" + lines + "BOTTOM");
       },
       [](const support::CallerTerminal& t) {
         EXPECT_EQ(row_start(t, 1, 3), "TOP");
         EXPECT_EQ(row_start(t, 24, 6), "BOTTOM");
       }},
      {"1: and scrolling past them", Caller::ansi, true,
       [&](support::TestDoor& t) {
         Door& d = *t;
         write(d, "TOP" + lines + "\r\n\r\nBOTTOM");
       },
       [](const support::CallerTerminal& t) { EXPECT_EQ(row_start(t, 25, 6), "BOTTOM"); }},
      {"2: a repeated ESC starts a sequence", Caller::ansi, true,
       [](support::TestDoor& t) {
         Door& d = *t;
         // Byte 25 starts a repeat: the next byte is the character and the one after it the count.
         // Here a single ESC comes out and joins the [1m that follows into a bold sequence.
         write(d, "ab" + bytes({25, 27, 1}) + "[1mX");
       },
       [](const support::CallerTerminal& t) {
         EXPECT_EQ(row_start(t, 1, 3), "abX");
         EXPECT_NE(t.cell(3, 1).attr & 0x08, 0);  // bold
       }},
      {"2: a repeated TAB tabs", Caller::ansi, false,
       [](support::TestDoor& t) {
         Door& d = *t;
         write(d, "ab" + bytes({25, 9, 1}) + "X");
       },
       [](const support::CallerTerminal& t) { EXPECT_EQ(t.cell(9, 1).ch, 'X'); }},
      {"2: a repeated NUL is nothing", Caller::ansi, false,
       [](support::TestDoor& t) {
         Door& d = *t;
         write(d, "ab" + bytes({25, 0, 3}) + "X");
       },
       [](const support::CallerTerminal& t) { EXPECT_EQ(row_start(t, 1, 4), "abX "); }},
      {"2: for an AVATAR caller too", Caller::avatar, true,
       [](support::TestDoor& t) {
         Door& d = *t;
         write(d, "ab" + bytes({25, 27, 1}) + "[1mX" + bytes({25, 9, 1}) + "Y");
       },
       [](const support::CallerTerminal& t) { EXPECT_EQ(t.cell(9, 1).ch, 'Y'); }},
      {"3: NUL", Caller::ansi, false,
       [](support::TestDoor& t) {
         Door& d = *t;
         write(d, "A" + bytes({0}) + "B");
       },
       [](const support::CallerTerminal& t) { EXPECT_EQ(row_start(t, 1, 3), "AB "); }},
      {"4: a SAUCE record and its comments", Caller::ansi, true,
       [](support::TestDoor& t) {
         Door& d = *t;
         show(d, support::art_as_distributed(support::menu_art(5, false), {"a comment"}));
       },
       [](const support::CallerTerminal& t) {
         for (int r = 1; r <= 25; ++r) EXPECT_EQ(t.row_text(r).find("SAUCE"), std::string::npos);
         // Five rows of art leave the cursor on row 6; a record written out would have pushed it
         // on.
         EXPECT_EQ(t.cursor_row(), 6);
       }},
      {"4: for an AVATAR caller, with no comments", Caller::avatar, true,
       [](support::TestDoor& t) {
         Door& d = *t;
         show(d, support::art_as_distributed("\x16\x01\x1FHi\r\n"));
       },
       [](const support::CallerTerminal& t) { EXPECT_EQ(t.cursor_row(), 2); }},
      {"5: iCE colours", Caller::ansi, true,
       [](support::TestDoor& t) {
         Door& d = *t;
         write(d, "\x1b[?33h\x1b[5;44mX\x1b[?33l");
       },
       [](const support::CallerTerminal& t) { EXPECT_FALSE(t.ice()); }},
      {"5: iCE colours left on", Caller::ansi, true,
       [](support::TestDoor& t) {
         Door& d = *t;
         write(d, "\x1b[?33h\x1b[5;44mX");
       },
       [](const support::CallerTerminal& t) {
         // Blue is 1 in this numbering, and with iCE colours on the blink bit adds 8 to the
         // background in place of blinking: 1 + 8 = 9.
         EXPECT_EQ(support::look_of(t, 1, 1).bg, 9);
         EXPECT_FALSE(support::look_of(t, 1, 1).blink);
       }},
      {"6: style-3 frames of a line with a relative move", Caller::ansi, true,
       [](support::TestDoor& t) {
         Door& d = *t;
         // The move is relative to where the frame is drawn: column 30 and two to the right puts X
         // in column 32, which is index 31 of the row. After 15 frames it must be the row's sole
         // X, so no frame may start from where the last one ended.
         support::write_file(picture_files().path() / "ANIM.ANS", "\x1b[2CX\r\n");
         d.fs = platform::DosFs({{'C', picture_files().path().string()}});
         d.menu->bars.animation = std::move(
             d.fs.open("C:\\ANIM.ANS", platform::Access::read, platform::Share::deny_write).file);
         for (int i = 0; i < 15; ++i) door::ansi_animation_frame(d, 30, 12);
       },
       [](const support::CallerTerminal& t) {
         EXPECT_EQ(t.row_text(12).find('X'), 31u);
         EXPECT_EQ(t.row_text(12).rfind('X'), 31u);
       }},
      {"7: what is typed on the last rows stays in view", Caller::ansi, true,
       [](support::TestDoor& t) { write(*t, "\x1b[23;1HChat line\x1b[25;70Htyping"); },
       [](const support::CallerTerminal& t) { EXPECT_EQ(t.cursor_row(), 25); }},
      {"8: stored text holding ESC and Ctrl-L in line input", Caller::ansi, true,
       [](support::TestDoor& t) {
         Door& d = *t;
         write(d, "Form\r\nComnt: ");
         std::string text = "a\x1b[2Jb\x0c";
         t.keyboard->type("\r");
         term::edit_line(d, text, 20, term::key_range(32, 127), term::key_set("\r"), ' ');
         // The label takes seven columns, so a stands in column 8, ESC in 9, [2J in 10 to 12, b in
         // 13 and Ctrl-L in 14.
         EXPECT_EQ(d.screen.at(9, 2).ch, 27);  // shown as glyphs here
         EXPECT_EQ(d.screen.at(14, 2).ch, 12);
       },
       [](const support::CallerTerminal& t) {
         EXPECT_EQ(row_start(t, 1, 4), "Form");
         EXPECT_EQ(row_start(t, 2, 14), "Comnt: a?[2Jb?");
       },
       true},
      {"9: an xterm-like caller, the wrap at column 80 before a control", Caller::utf8, true,
       [](support::TestDoor& t) {
         Door& d = *t;
         // On a terminal of the xterm kind, erasing the screen leaves the cursor where it was, so
         // Home lands on row 1 only if a cursor move is sent too.
         write(d, std::string(80, '-') + "\r\nNext\x1b[2JHome");
       },
       [](const support::CallerTerminal& t) { EXPECT_EQ(row_start(t, 1, 4), "Home"); }},
      {"9: and the control bytes that BBS terminals draw as glyphs", Caller::utf8, true,
       [](support::TestDoor& t) {
         // The literal is cut after these escapes because a hex escape takes in all hex digits
         // that follow: \x1EB would be one number.
         write(*t,
               "A\x1E"
               "B\x10\x11"
               "C\x7F"
               "D");
       },
       [](const support::CallerTerminal& t) {
         EXPECT_EQ(row_start(t, 1, 8),
                   "A\x1E"
                   "B\x10\x11"
                   "C\x7F"
                   "D");
       }},
      {"9: and at the bottom row", Caller::utf8, false,
       [](support::TestDoor& t) {
         Door& d = *t;
         // The BBS picture wraps and scrolls as soon as column 80 of the last row is filled, which
         // lifts the line to row 24; an xterm-like terminal waits for the next character. The
         // backspace comes right in between.
         write(d, "\x1b[25;1H" + std::string(80, '=') + "\bX");
       },
       [](const support::CallerTerminal& t) { EXPECT_EQ(row_start(t, 24, 3), "==="); }},
      {"a line chat with the sysop's hint, both typing", Caller::ansi, true, chat(2),
       [](const support::CallerTerminal& t) { EXPECT_EQ(row_start(t, 8, 10), "last words"); }},
      {"and with the status line hidden", Caller::avatar, false, chat(2),
       [](const support::CallerTerminal& t) { EXPECT_EQ(row_start(t, 8, 10), "last words"); }},
      {"and scrolling", Caller::ansi, true, chat(14),
       [](const support::CallerTerminal& t) { EXPECT_EQ(row_start(t, 23, 10), "last words"); }},
      {"a line chat through a capture log's open, close and cancel", Caller::ansi, true,
       chat_with_capture,
       [](const support::CallerTerminal& t) { EXPECT_EQ(row_start(t, 8, 10), "last words"); }},
      {"and with the status line hidden", Caller::avatar, false, chat_with_capture,
       [](const support::CallerTerminal& t) { EXPECT_EQ(row_start(t, 8, 10), "last words"); }},
  };
  for (const Case& c : cases) {
    // Names the case for the checks made inside run and caller_sees as well. The comparison below
    // wants an empty string, so a failure prints where the pictures part.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(differences(c), "");
  }
}

}  // namespace FILE_LOCAL
}  // namespace

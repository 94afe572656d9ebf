// The built door on a socket, as a BBS runs it for a caller on the line: keys
// in, the hand-off out, and every way the line can go away.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "support/door_call.h"
#include "support/setup_fixtures.h"
#include "support/vterm_screen.h"

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;
using support::RaTree;

class CallerLine : public support::DoorCallTest {
 protected:
  // Part of a row of the caller's screen as drawn so far, characters and
  // colours; the entries' labels by default.
  std::string caller_row(int row, int first = 10, int last = 14) {
    support::CallerTerminal term;
    term.feed(received);
    return support::row_look(term, row, first, last);
  }

  // What every lost line must leave behind.
  void expect_call_ended_as_lost_carrier(int code) {
    EXPECT_EQ(code, 0);
    EXPECT_NE(log().find("Carrier lost."), std::string::npos) << log();
    std::string exitinfo = RaTree::read(tree.exitinfo_path());
    ASSERT_EQ(exitinfo.size(), 2363u);
    EXPECT_EQ(static_cast<uint8_t>(exitinfo[support::exitinfo::kTimeLimit]),
              45);  // no minute charged in these few seconds
    EXPECT_FALSE(fs::exists(tree.ra_dir() + "UserDoes.2"));
    std::string ttmp = hand_off();
    ASSERT_EQ(ttmp.size(), 2 * 464u);
    EXPECT_EQ(ttmp[464], 9);  // the fallback stays for RA
  }
};

TEST_F(CallerLine, ArrowKeysAndEnterLeadToTheRightHandOff) {
  start();
  ASSERT_TRUE(read_until("Bravo")) << received;
  EXPECT_TRUE(fs::exists(tree.ra_dir() + "UserDoes.2"));  // other nodes see the caller meanwhile
  send("\x1b[B");
  send("\r");
  EXPECT_EQ(door->wait(), 0);
  expect_hand_off("chose B");
  EXPECT_FALSE(fs::exists(tree.ra_dir() + "UserDoes.2"));
}

struct AnimatedCase {
  const char* what;
  uint8_t style;
  bool moves_the_bar;  // the style animates the bar itself
};

// One test a style, so that the suite runs them side by side.
class AnimatedCallerLine : public CallerLine, public ::testing::WithParamInterface<AnimatedCase> {};

// Every bar style on the built door: the caller's screen shows the frames
// moving, Down still moves the bar meanwhile, and Enter hands off at once.
TEST_P(AnimatedCallerLine, AnAnimatedBarMovesWhileTheKeysStillWork) {
  const AnimatedCase& c = GetParam();
  menu.animated = 1;
  tree.file("DOOR/ANIM.ANS", "\x1b[1;33mone  \r\n\x1b[1;32mtwo  \r\n\x1b[1;36mthree\r\n");
  {
    SCOPED_TRACE(c.what);
    support::setup_fixtures::AnimationFields animation;
    animation.menu_name = "MAIN";
    animation.bar_style = c.style;
    animation.foreground = 14;
    animation.background = 1;
    animation.start_column = c.style == 0 ? 30 : 60;
    animation.end_column = 60;
    animation.row = 20;
    animation.text_lines = {"Scrolling along"};
    animation.animation_file = "ANIM.ANS";
    tree.file("DOOR/ANIMATE.DAT", support::setup_fixtures::animation_record_bytes(animation));
    start();
    ASSERT_TRUE(read_until("Bravo")) << received;
    // How many different looks a part of a row has over half a second.
    auto looks = [&](int row, int first, int last) {
      std::set<std::string> seen;
      for (int i = 0; i < 10; ++i) {
        read_for(50);
        seen.insert(caller_row(row, first, last));
      }
      return seen.size();
    };
    const int row = c.moves_the_bar ? 5 : 20, first = c.moves_the_bar ? 10 : 30;
    EXPECT_GE(looks(row, first, first + 30), 3u) << "the animation moves";
    send("\x1b[B");
    read_for(150);
    if (c.moves_the_bar) {
      EXPECT_GE(looks(6, 10, 14), 3u) << "the wave or pulse is on Bravo after Down";
      EXPECT_EQ(looks(5, 10, 14), 1u) << "Alpha stands still";
    } else {
      EXPECT_GE(looks(20, 30, 60), 3u) << "the animation goes on after Down";
      support::CallerTerminal term;
      term.feed(received);
      EXPECT_EQ(term.cell(10, 6).attr, 0x1F) << "the still bar went to Bravo";
      EXPECT_EQ(term.cell(10, 5).attr, 0x07);
    }
    send("\r");
    // The animation never holds the choice up; the guard only catches a hang.
    EXPECT_EQ(door->wait(support::kHangGuardMs), 0) << "the animated menu did not end after Enter";
    expect_hand_off("chose B");
    hang_up();
  }
}

INSTANTIATE_TEST_SUITE_P(BarStyles, AnimatedCallerLine,
                         ::testing::Values(AnimatedCase{"scrolling text", 0, false},
                                           AnimatedCase{"wave", 1, true},
                                           AnimatedCase{"pulse", 2, true},
                                           AnimatedCase{"ANSI animation file", 3, false}),
                         [](const ::testing::TestParamInfo<AnimatedCase>& info) {
                           return "Style" + std::to_string(info.param.style);
                         });

TEST_F(CallerLine, TheCallersHotKeyBytesNeitherQuitNorOpenAShell) {
  start();
  ASSERT_TRUE(read_until("Bravo")) << received;
  send(std::string("\0\x10", 2));  // Alt-Q as a terminal would send it
  send(std::string("\0\x24", 2));  // Alt-J
  send("a");
  EXPECT_EQ(door->wait(), 0);
  expect_hand_off("chose A");  // the menu went on to the caller's choice
}

TEST_F(CallerLine, ThePeerClosingIsALostCarrier) {
  start();
  ASSERT_TRUE(read_until("Bravo")) << received;
  hang_up();
  expect_call_ended_as_lost_carrier(door->wait());
}

TEST_F(CallerLine, ClosingInTheMiddleOfAScreenIsALostCarrier) {
  screen = long_screen();
  start();
  ASSERT_TRUE(read_until("long screen")) << received.size();
  hang_up();  // the door is still writing
  expect_call_ended_as_lost_carrier(door->wait());
}

TEST_F(CallerLine, HangUpSignalsEndTheCallAsALostCarrier) {
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    fs::remove(tree.ra_dir() + "RA.LOG");
    received.clear();
    start();
    ASSERT_TRUE(read_until("Bravo")) << received;
    door->signal(sig);
    // That nothing waits on the way out is shown by the exit sequence's tests.
    expect_call_ended_as_lost_carrier(door->wait(5000));
    hang_up();
  }
}

}  // namespace FILE_LOCAL
}  // namespace

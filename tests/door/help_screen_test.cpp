#include "door/help_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bbs/call_watch.h"
#include "bbs/call_watch_state.h"
#include "door.h"
#include "support/bbs_fixture.h"
#include "support/call_fixture.h"
#include "support/screen_text.h"
#include "support/started_door.h"
#include "support/temp_dir.h"
#include "term/keys.h"

namespace {
namespace FILE_LOCAL {

constexpr uint32_t kMinute = platform::kTicksPerMinute;

// Counts the bell characters that went out on the link, that is, what the caller hears.
long bells_sent(const support::TestDoor& td) {
  return std::count(td.link->sent.begin(), td.link->sent.end(), '\a');
}

TEST(TimeWarning, BoxesAtTwoOneAndZeroMinutesAndNothingAtThree) {
  struct Case {
    uint16_t minutes;
    const char* row3;  // inside the box, columns 26-54; empty: no box
    long bells;
  };
  // The texts are padded to 29 characters to fill columns 26 to 54, so a shorter text still
  // overwrites the full inside of the box.
  const Case cases[] = {
      {3, "", 0},
      {2, "     Time Left: 2 Mins       ", 1},
      {1, "     Time Left: 1 Min        ", 1},
      {0, "  TimeLimit exceeded. Byebye ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes);
    // A new door for each case keeps a box drawn by one case from being taken for the next one's.
    auto td = support::make_started_door();
    door::time_warning(**td, c.minutes);
    if (*c.row3 == 0) {
      EXPECT_EQ(support::row_text((*td)->screen, 1, 25, 55), std::string(31, ' '));
      EXPECT_TRUE(td->link->sent.empty());
      continue;
    }
    // The bytes are code page 437 line characters: double horizontal lines with corners that join
    // a single vertical one. 1 + 11 + 7 + 11 + 1 makes the 31 columns from 25 to 55.
    EXPECT_EQ(support::row_text((*td)->screen, 1, 25, 55),
              "\xD5" + std::string(11, '\xCD') + "WARNING" + std::string(11, '\xCD') + "\xB8");
    EXPECT_EQ(support::row_text((*td)->screen, 2, 25, 55), "\xB3" + std::string(29, ' ') + "\xB3");
    EXPECT_EQ(support::row_text((*td)->screen, 3, 26, 54), c.row3);
    EXPECT_EQ(support::row_text((*td)->screen, 5, 25, 55),
              "\xD4" + std::string(29, '\xCD') + "\xBE");
    // The high half of the attribute is the background, 1, and the low half the foreground, 9.
    EXPECT_EQ((*td)->screen.at(25, 1).attr, 0x19);  // light blue on blue
    EXPECT_EQ(bells_sent(*td), c.bells);
    EXPECT_EQ((*td)->screen.attribute, 0x0F);  // white on black afterwards
  }
}

// The farewell box is the last thing shown before the program ends: it stays
// three seconds, or until a key pressed while it is shown, so that the
// sysop's screen shows it too. Keys typed before it do not end it.
TEST(TimeWarning, TheFarewellBoxStaysThreeSecondsOrUntilAKey) {
  struct Case {
    std::string keys;
    uint64_t at_ms;
    bool caller;  // typed by the caller, else at the sysop's keyboard
    uint64_t min_ms, max_ms;
  };
  const Case cases[] = {
      {"", 0, false, 3000, 3100},                        // no key: three seconds
      {std::string("\0P\0P", 4), 0, false, 3000, 3100},  // Downs typed ahead: three seconds
      {std::string("\0P", 2), 1000, false, 3000, 3100},  // the sysop's Down under it
      {"x", 1000, false, 1000, 1100},                    // a key while it is shown ends it
      {"x", 1000, true, 1000, 1100},                     // the caller's too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys) + " at " + std::to_string(c.at_ms));
    auto td = support::make_started_door();
    const uint64_t start = td->clock->monotonic_ms();
    if (c.caller)
      td->link->arrive(c.keys, start + c.at_ms);
    else if (!c.keys.empty())
      td->keyboard->type(c.keys, start + c.at_ms);
    if (c.at_ms == 0) term::poll_input(**td);  // typed ahead: buffered already
    door::time_warning(**td, 0);
    const uint64_t spent = td->clock->monotonic_ms() - start;
    EXPECT_GE(spent, c.min_ms);
    EXPECT_LT(spent, c.max_ms);
    EXPECT_FALSE(term::input_pending(**td));
    EXPECT_NE(td->link->sent.find("TimeLimit exceeded. Byebye"), std::string::npos);
  }
  auto td = support::make_started_door();
  const uint64_t start = td->clock->monotonic_ms();
  door::time_warning(**td, 1);
  EXPECT_LT(td->clock->monotonic_ms() - start, 100u);  // a warning does not hold the call up
}

class TimeWarningCall : public call_test::CallTest {};

TEST_F(TimeWarningCall, AsTheCallWatchsHandlerItWarnsAndSaysGoodbye) {
  tree.exitinfo().attribute(8);  // ANSI
  start(19200);
  door().record.set_time_limit(5);
  bbs::call_watch_step(door());
  door().watch->minute_ticks = 0;
  door().watch->time_warning_handler = door::time_warning;
  for (int minute = 1; minute <= 2; ++minute) {
    pass_ticks(kMinute);
    bbs::call_watch_step(door());
  }
  EXPECT_EQ(row_text(3, 31, 46), std::string(16, ' '));  // 3 left: nothing
  pass_ticks(kMinute);
  bbs::call_watch_step(door());
  EXPECT_EQ(row_text(3, 31, 46), "Time Left: 2 Min");
  EXPECT_NE(sent().find("Time Left: 2 Mins\a"), std::string::npos);
  pass_ticks(kMinute);
  bbs::call_watch_step(door());
  EXPECT_NE(sent().find("Time Left: 1 Min \a"), std::string::npos);
  pass_ticks(kMinute);
  EXPECT_EQ(bbs_test::end_code([&] { bbs::call_watch_step(door()); }), 0);
  EXPECT_NE(sent().find("  TimeLimit exceeded. Byebye"), std::string::npos);
}

TEST(SweepText, EndsInDarkGreyAndAWaitingKeyHurriesItUnread) {
  auto td = support::make_started_door();
  uint64_t start = td->clock->monotonic_ms();
  door::sweep_text(**td, 5, 5, "Hello");
  EXPECT_EQ(support::row_text((*td)->screen, 5, 5, 9), "Hello");
  // The mask drops the background and leaves the foreground colour, 8.
  for (int c = 5; c < 10; ++c) EXPECT_EQ((*td)->screen.at(c, 5).attr & 0x0F, 8) << c;
  EXPECT_GE(td->clock->monotonic_ms() - start, 8u * 30u - 10u);  // eight pauses

  // This key is there at once. The clock must then not move at all, which shows that the pauses
  // are skipped while the full text still appears.
  td->keyboard->type("k");
  start = td->clock->monotonic_ms();
  door::sweep_text(**td, 5, 6, "A longer line of text");
  EXPECT_EQ(support::row_text((*td)->screen, 6, 5, 25), "A longer line of text");
  EXPECT_EQ(td->clock->monotonic_ms(), start);
  // The key is noticed but not taken, so whoever reads next still gets it.
  EXPECT_EQ((*td)->keys.local_keys, "k");
}

TEST(WalkingFigure, WalksUntilAKeyWhichItLeavesWaiting) {
  auto td = support::make_started_door();
  // Steps last 60 ms, so 25 of them end at 1500 and the key at 1530 falls halfway through the next
  // pause.
  td->keyboard->type("k", 25 * 60 + 30);  // in the pause of the 26th step
  door::walking_figure(**td);
  EXPECT_EQ((*td)->keys.local_keys, "k");
  EXPECT_EQ(td->clock->monotonic_ms(), 25u * 60 + 30);  // the key cut the pause short
  const std::string& sent = td->link->sent;
  EXPECT_NE(sent.find('\\'), std::string::npos);  // arms up
  EXPECT_NE(sent.find('<'), std::string::npos);   // arms down on rows 10-14
  EXPECT_NE(sent.find("/I"), std::string::npos);
  // After 24 rows at column 1 it walks at column 77; nothing is left standing.
  EXPECT_EQ(support::row_text((*td)->screen, 2, 77, 79), "   ");
  EXPECT_EQ(support::row_text((*td)->screen, 3, 77, 79), "   ");
  EXPECT_EQ(support::row_text((*td)->screen, 1, 1, 3), "   ");
}

// Records the palettes the view was shown.
class PaletteView : public platform::ConsoleView {
 public:
  void render(const platform::TextScreen& screen) override {
    shown.push_back(screen.rgb_palette);
    const std::string row5 = support::row_text(screen, 5), row11 = support::row_text(screen, 11),
                      row15 = support::row_text(screen, 15);
    // The flags are set with |= because render runs again for later pages, which would otherwise
    // wipe out an earlier sighting. Character 201 is the double-line top left corner, at column 1
    // on the title page and at column 5 on the keys page.
    title_seen |= screen.at(1, 1).ch == 201 && row5.find("\xDB\xDB\xDB") != std::string::npos &&
                  row15.find("version 3.60") != std::string::npos;
    keys_seen |=
        screen.at(5, 1).ch == 201 && row11.find("Ctrl-D   the music menu") != std::string::npos;
  }
  bool title_seen = false, keys_seen = false;
  void suspend() override {}
  void resume() override {}
  // One palette per render call, so an index is a frame number.
  std::vector<platform::RgbPalette> shown;
};

TEST(FadeOut, FadesEveryColourToBlackThenPutsThePaletteBack) {
  auto td = support::make_started_door();
  auto view = std::make_unique<PaletteView>();
  // The door takes ownership of the view. This plain pointer stays valid as long as the door keeps
  // that view.
  PaletteView* seen = view.get();
  (*td)->dev.view = std::move(view);
  (*td)->screen.write("something");
  const std::string sent = td->link->sent;
  door::fade_out(**td, 100, 0, 100, 1);
  // Brightness drops by one hundredth a frame, and both ends count, so 100 down to 0 takes 101
  // frames. The fatal check also guards the indexing below.
  ASSERT_GE(seen->shown.size(), 101u);
  EXPECT_EQ(seen->shown[0], platform::kDefaultRgbPalette);
  // 50 x 0.63 is 31.5, and 63 - 31.5 leaves 31.5, which rounds up to 32.
  EXPECT_EQ(seen->shown[50][15], (platform::Rgb{32, 32, 32}));  // 63 - 50 x 0.63, rounded
  EXPECT_EQ(seen->shown[100][15], (platform::Rgb{0, 0, 0}));
  EXPECT_EQ((*td)->screen.rgb_palette, platform::kDefaultRgbPalette);
  EXPECT_EQ((*td)->screen.at(1, 1).ch, ' ');  // cleared
  // The caller sees only the clear, never the colours.
  EXPECT_EQ(td->link->sent.find("38;2"), std::string::npos);
  EXPECT_NE(td->link->sent.size(), sent.size());
}

class HelpScreen : public bbs_test::BbsTest {};

TEST_F(HelpScreen, ThreePagesEachEndedByAKeyThenExitCode254) {
  // Before start-up: the sysop's keyboard only.
  td_->keyboard->type("a", 1000);
  // The keys are a minute or so apart on the test clock. Ending no earlier than 120000 shows that
  // each page waited for a key of its own.
  td_->keyboard->type("b", 60000);
  td_->keyboard->type("c", 120000);
  auto view = std::make_unique<PaletteView>();
  door().dev.view = std::move(view);
  EXPECT_EQ(bbs_test::end_code([&] { door::show_help_screen(door()); }), 254);
  EXPECT_GE(td_->clock->monotonic_ms(), 120000u);
  // The three keys were used up, one per page, unlike in the sweep and the walk, which leave
  // theirs waiting.
  EXPECT_TRUE(door().keys.local_keys.empty());
  EXPECT_TRUE(td_->link->sent.empty());
}

// Its terminal gone (SIGHUP) or told to stop (SIGTERM), the help screen
// does not wait on for a key that nobody can press.
TEST_F(HelpScreen, AHangUpOrStopSignalEndsItAtOnce) {
  door().dev.view = std::make_unique<PaletteView>();
  door().dev.hangup_requested = [] { return true; };
  // The keys stay scheduled so that a help screen deaf to the signal would still finish, with 254
  // after two minutes, and fail the checks instead of waiting forever.
  td_->keyboard->type("a", 1000);
  td_->keyboard->type("b", 60000);
  td_->keyboard->type("c", 120000);
  EXPECT_EQ(bbs_test::end_code([&] { door::show_help_screen(door()); }), 0);
  EXPECT_LT(td_->clock->monotonic_ms(), 1000u);
}

TEST_F(HelpScreen, ThePicturesAndTheKeysPageReachTheLocalScreen) {
  auto view = std::make_unique<PaletteView>();
  PaletteView* seen = view.get();
  door().dev.view = std::move(view);
  td_->keyboard->type("a", 1000);
  td_->keyboard->type("b", 60000);
  td_->keyboard->type("c", 120000);
  // The exit code is of no interest here; end_code is needed so that the program's end does not
  // leave the test before the flags are read.
  bbs_test::end_code([&] { door::show_help_screen(door()); });
  EXPECT_TRUE(seen->title_seen);
  EXPECT_TRUE(seen->keys_seen);
}

}  // namespace FILE_LOCAL
}  // namespace

#include "door/bar_styles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bbs/call_watch_state.h"
#include "door.h"
#include "door/menu_door_state.h"
#include "fakes/recording_view.h"
#include "support/door_files.h"
#include "support/screen_text.h"
#include "support/setup_fixtures.h"
#include "support/started_door.h"
#include "support/vterm_screen.h"
#include "term/terminal.h"

namespace {
namespace FILE_LOCAL {

using support::setup_fixtures::animation_record_bytes;
using support::setup_fixtures::AnimationFields;

// An ANIMATE.DAT record's fields, set one group at a time.
struct Anim {
  AnimationFields f;
  // Menu name and style are what the tests always give. The setters return the object itself, so
  // the other groups can be chained on where a case needs them.
  Anim(const char* menu, uint8_t style) {
    f.menu_name = menu;
    f.bar_style = style;
  }
  Anim& colours(uint16_t foreground, uint16_t background) {
    f.foreground = foreground;
    f.background = background;
    return *this;
  }
  Anim& area(int16_t start_column, int16_t end_column, int16_t row) {
    f.start_column = start_column;
    f.end_column = end_column;
    f.row = row;
    return *this;
  }
  Anim& lines(std::vector<std::string> text) {
    f.text_lines = std::move(text);
    return *this;
  }
  Anim& file(std::string name) {
    f.animation_file = std::move(name);
    return *this;
  }
  // The conversion hands out a copy, so a chained temporary can stand directly in a list of
  // records or in a call to start().
  operator AnimationFields() const { return f; }
};

class BarStyles : public ::testing::Test {
 protected:
  void SetUp() override { fresh_door(); }

  // A new door as every test starts with; the cases of a table each take one.
  void fresh_door(support::Terminal terminal = support::Terminal::ansi) {
    t_ = support::make_started_door(terminal);
    door().menu->home_directory = dir_.path();
    door().menu->model.menu_name = "MAIN";
    door().menu->model.animated = 1;
    auto view = std::make_unique<fakes::RecordingView>(*t_->clock);
    view_ = view.get();
    door().dev.view = std::move(view);
  }

  Door& door() { return **t_; }
  BarStyleState& bars() { return door().menu->bars; }
  uint64_t now() { return t_->clock->monotonic_ms(); }

  // Records stand end to end without a header. An empty list still writes a file, which is a
  // different case from having no file.
  void animation_file(const std::vector<AnimationFields>& records) {
    std::string bytes;
    for (const AnimationFields& a : records) bytes += animation_record_bytes(a);
    dir_.write("ANIMATE.DAT", bytes);
  }
  // The order matters: the record must be in the file before it is loaded, and its settings loaded
  // before the style is started from them.
  void start(const AnimationFields& a) {
    animation_file({a});
    door::load_bar_style(door());
    door::start_bar_style(door());
  }
  // The distinct pictures of one row the sysop's monitor was shown.
  std::vector<std::string> row_shots(int row, int first, int last) {
    // Only a repeat directly after the same picture is dropped; one that comes back later is kept,
    // so the order of movement stays visible.
    std::vector<std::string> out;
    for (const auto& shot : view_->shots) {
      std::string text = support::row_text(shot.screen, row, first, last);
      if (out.empty() || out.back() != text) out.push_back(text);
    }
    return out;
  }

  std::unique_ptr<support::TestDoor> t_;
  support::door_files::Dir dir_;
  fakes::RecordingView* view_ = nullptr;
};

TEST_F(BarStyles, TheRecordOfTheMenuOrElseTheLastOne) {
  struct Case {
    const char* what;
    bool file;
    std::vector<AnimationFields> records;
    uint8_t style;
    uint16_t foreground, background;
  } cases[] = {
      {"no ANIMATE.DAT: a wave in 0 on 0", false, {}, 1, 0, 0},
      {"the menu's own record",
       true,
       {Anim("FILES", 2).colours(9, 0), Anim("MAIN", 3).colours(14, 0),
        Anim("DOORS", 0).colours(4, 0)},
       3,
       14,
       0},
      {"a menu no record names takes the last record's style",
       true,
       {Anim("FILES", 2).colours(9, 1), Anim("DOORS", 0).colours(4, 2)},
       0,
       4,
       2},
      {"names are compared as stored", true, {Anim("main", 2)}, 2, 0, 0},
      {"a file without records: style 0, all settings 0", true, {}, 0, 0, 0},
  };
  // The door is not renewed here, so each load has to replace what the one before left. The last
  // case shows it: the empty file gives style 0 although style 2 was loaded just before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_.path() + "ANIMATE.DAT");
    if (c.file) animation_file(c.records);
    door::load_bar_style(door());
    EXPECT_EQ(bars().style(), c.style);
    EXPECT_EQ(bars().settings.foreground(), c.foreground);
    EXPECT_EQ(bars().settings.background(), c.background);
  }
}

TEST_F(BarStyles, AShortTailOfTheFileIsNoRecord) {
  std::string bytes = animation_record_bytes(Anim("FILES", 2));
  // Had the cut record counted, its name would match the menu and the style would be 3. Instead
  // FILES is the last whole record and its style 2 is taken.
  bytes += animation_record_bytes(Anim("MAIN", 3)).substr(0, 700);
  dir_.write("ANIMATE.DAT", bytes);
  door::load_bar_style(door());
  EXPECT_EQ(bars().style(), 2);
}

TEST_F(BarStyles, OnlyTheFourStylesAnimate) {
  for (uint8_t style : {0, 1, 2, 3, 4, 255}) {
    SCOPED_TRACE(static_cast<int>(style));
    bars().settings.set_bar_style(style);
    EXPECT_EQ(door::bar_animated(door()), style <= 3);
    EXPECT_EQ(door::still_bar(door()), style != 1 && style != 2);
  }
  door().menu->model.animated = 0;
  bars().settings.set_bar_style(1);
  EXPECT_FALSE(door::bar_animated(door()));
  EXPECT_TRUE(door::still_bar(door()));
}

TEST_F(BarStyles, MarqueeEntersAtTheRightAndLeavesAtTheLeft) {
  start(Anim("MAIN", 0).area(10, 19, 5).lines({"HELLO"}));
  const uint64_t began = now();
  // The line comes with a blank added, so six characters cross the ten columns. The H is first
  // drawn at column 19, and 10 + 6 = 16 frames pass until the line is through.
  door::FrameKey key = door::marquee_frame(door(), door::marquee_line(door()));
  EXPECT_EQ(key.key_char, 0);
  const std::vector<std::string> expected = {"         H", "        HE", "       HEL", "      HELL",
                                             "     HELLO", "    HELLO ", "   HELLO  ", "  HELLO   ",
                                             " HELLO    ", "HELLO     ", "ELLO      ", "LLO       ",
                                             "LO        ", "O         ", "          "};
  EXPECT_EQ(row_shots(5, 10, 19), expected);
  // Sixteen frames of 83 ms: the last one draws nothing and ends the line.
  EXPECT_EQ(now() - began, 16u * door::kMarqueeFrameMs);
  ASSERT_GE(view_->shots.size(), 2u);
  EXPECT_EQ(view_->shots[1].at_ms - view_->shots[0].at_ms, uint64_t{door::kMarqueeFrameMs});
  // A finished line moves the index on and puts the place back at the right edge, ready for the
  // next one.
  EXPECT_EQ(bars().line_index, 2);
  EXPECT_EQ(bars().position, 19);
  EXPECT_EQ(bars().scrolled, 0);
  // The text is drawn in the record's colours.
  EXPECT_EQ(view_->shots[0].screen.at(19, 5).ch, 'H');
}

TEST_F(BarStyles, MarqueeLinesTakeTurns) {
  // Both lines come back with the added blank. After the second the next one is not set, so the
  // first returns.
  start(Anim("MAIN", 0).area(1, 4, 2).lines({"ab", "cd"}));
  std::vector<std::string> lines;
  for (int i = 0; i < 5; ++i) {
    lines.push_back(door::marquee_line(door()));
    door::marquee_frame(door(), lines.back());
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"ab ", "cd ", "ab ", "cd ", "ab "}));
  // All six lines set: after the sixth the first comes again.
  start(Anim("MAIN", 0).area(1, 1, 2).lines({"1", "2", "3", "4", "5", "6"}));
  lines.clear();
  for (int i = 0; i < 7; ++i) {
    lines.push_back(door::marquee_line(door()));
    door::marquee_frame(door(), lines.back());
  }
  EXPECT_EQ(lines.back(), "1 ");
}

TEST_F(BarStyles, MarqueeThrowsAwayKeysTypedBeforeAndStopsAtOneTypedDuring) {
  // A cursor key arrives as key_char 0 with its number in extended_code. The sysop's key is given
  // with a length because it begins with a zero byte.
  struct Case {
    const char* what;
    bool caller;
    std::string key;
    door::FrameKey expected;
  } cases[] = {
      {"a caller's key", true, "y", {'y', 0}},
      {"a caller's cursor key", true, "\x1b[B", {0, 80}},
      {"the sysop's extended key", false, std::string("\0\x48", 2), {0, 72}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new door keeps the stopped line and the keys of the previous case out of this one.
    fresh_door();
    start(Anim("MAIN", 0).area(10, 19, 5).lines({"HELLO"}));
    const uint64_t began = now();
    // Both keys are due at the moment the frame starts, so they count as typed before it and must
    // not be returned.
    t_->link->arrive("x", began);  // typed while the loop was busy
    t_->keyboard->type("z", began);
    if (c.caller)
      t_->link->arrive(c.key, began + 200);
    else
      t_->keyboard->type(c.key, began + 200);
    door::FrameKey key = door::marquee_frame(door(), door::marquee_line(door()));
    EXPECT_EQ(key.key_char, c.expected.key_char);
    EXPECT_EQ(key.extended_code, c.expected.extended_code);
    EXPECT_EQ(now() - began, 200u) << "a key ends the frame's wait at once";
    // The line goes on where it stopped.
    EXPECT_EQ(bars().line_index, 1);
    // 200 / 83 gives two whole frames, so the third picture was on show when the key came. The
    // place had already moved on after it: 19 - 2 - 1 = 16.
    EXPECT_EQ(bars().position, 19 - 200 / door::kMarqueeFrameMs - 1);
  }
}

// The wave's place at every frame, as the monitor is shown each one.
class Wave : public BarStyles {
 protected:
  // The base must run first because it creates view_. The hook is set after start(), so places_
  // holds the pictures of the frames alone, each with the place the wave had when it was drawn.
  void SetUp() override {
    BarStyles::SetUp();
    start(Anim("MAIN", 1).colours(14, 1));
    view_->on_render = [this](uint64_t) { places_.push_back(bars().wave_position); };
  }
  std::vector<int> places_;
};

TEST_F(Wave, RunsToTwoPastTheEndAndBack) {
  const uint64_t began = now();
  // The key comes 5 ms into the wait after the 31st picture, so 31 places are recorded.
  t_->link->arrive("k", began + 30 * door::kWaveFrameMs + 5);
  door::FrameKey key = door::wave_frame(door(), 20, 8, "ABCDEFGHIJ");
  EXPECT_EQ(key.key_char, 'k');
  // Ten letters make the far turn 10 + 2 = 12. That place is shown twice, while place 1 at the
  // near turn is shown once.
  const std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 11, 10, 9,
                                     8, 7, 6, 5, 4, 3, 2, 1, 2, 3,  4,  5,  6,  7,  8};
  EXPECT_EQ(places_, expected);
  // The pass that read the key still moved the wave on.
  EXPECT_EQ(bars().wave_position, 9);
  EXPECT_EQ(now() - began, 30u * door::kWaveFrameMs + 5);
}

TEST_F(Wave, ShadesRunTwoBehindTheLeadingPlace) {
  // Four whole waits pass before the key, so the fifth picture, index 4, is the last one drawn.
  t_->link->arrive("k", now() + 4 * door::kWaveFrameMs + 5);
  door::wave_frame(door(), 20, 8, "|12ABCDEFGHIJ");
  // The fifth frame: the wave at 5, white at 3.
  const platform::TextScreen& s = view_->shots.at(4).screen;
  EXPECT_EQ(support::row_text(s, 8, 20, 29), "ABCDEFGHIJ") << "colour codes are not shown";
  // Grey runs up to white at the third letter and down again to the fifth. Letters outside the
  // wave have the record's 14, not the 12 from the label's code.
  const uint8_t shades[] = {8, 7, 15, 7, 8, 14, 14};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.at(20 + i, 8).attr & 0x0F, shades[i]);
    // The mask leaves out the top bit of the attribute, so only the three background bits are
    // compared.
    EXPECT_EQ((s.at(20 + i, 8).attr >> 4) & 7, 1);
  }
  // Afterwards the colours are white on black.
  EXPECT_EQ(door().screen.attribute, 0x0F);
}

TEST_F(Wave, EachPassSetsTheRecordsBackgroundAgain) {
  // A time warning mid-wave draws its box and leaves black behind.
  door().watch->time_warning_handler = [](Door& d, uint16_t) { term::set_background(d, 0); };
  door().watch->last_tick = static_cast<int32_t>(t_->clock->ticks());
  door().watch->minute_ticks = static_cast<uint16_t>(platform::kTicksPerMinute - 1);
  t_->link->arrive("k", now() + 20 * door::kWaveFrameMs + 5);
  door::wave_frame(door(), 20, 8, "ABCDEFGHIJ");
  ASSERT_EQ(door().record.time_limit(), 599) << "the warning came";
  const platform::TextScreen& s = view_->shots.back().screen;
  for (int c = 20; c < 30; ++c) EXPECT_EQ((s.at(c, 8).attr >> 4) & 7, 1) << c;
}

TEST_F(Wave, BlanksTakeNoTimeAndAreNotOverwritten) {
  const uint64_t began = now();
  t_->link->arrive("k", began + 1);
  door::wave_frame(door(), 20, 8, "A  B");
  // The frames at 2 and 3 take no time; 4, 5 and 6 (past the end) wait.
  EXPECT_EQ(places_.front(), 1);
  // The first call moved the wave on to 2 before it returned. This call passes the blanks at 2 and
  // 3 without a picture, and the key then falls into the fourth wait.
  t_->link->arrive("k", now() + 3 * door::kWaveFrameMs + 1);
  places_.clear();
  door::wave_frame(door(), 20, 8, "A  B");
  // Four characters put the far turn at 4 + 2 = 6, which is again shown twice.
  EXPECT_EQ(places_, (std::vector<int>{4, 5, 6, 6}));
  EXPECT_EQ(door().screen.at(21, 8).ch, ' ');
  EXPECT_EQ(door().screen.at(21, 8).attr & 0x70, 0x10) << "a blank keeps the label's colour";
}

TEST_F(Wave, AnEmptyOrBlankLabelStillWaits) {
  // Blanks take no time, so a label with nothing else could be passed over and over without the
  // clock ever reaching the key. The limit on waits also catches waiting in tiny steps.
  for (std::string label : {"", "   "}) {
    SCOPED_TRACE("\"" + label + "\"");
    door::reset_wave(door());
    const uint64_t began = now();
    t_->link->arrive("k", began + 10 * door::kWaveFrameMs);
    EXPECT_EQ(door::wave_frame(door(), 20, 8, label).key_char, 'k');
    EXPECT_LT(t_->waiter->waits, 1000);
  }
}

TEST_F(Wave, OnAShorterLabelTheWaveComesBackFromItsEnd) {
  // Three letters put the far turn at 3 + 2 = 5, so a wave left at 12 is brought to 5 and runs
  // back from there.
  bars().wave_position = 12;  // left over from a longer label (a wrap keeps it)
  t_->link->arrive("k", now() + 3 * door::kWaveFrameMs + 1);
  door::wave_frame(door(), 20, 8, "ABC");
  EXPECT_EQ(places_, (std::vector<int>{5, 4, 3, 2}));
}

TEST_F(BarStyles, PulseGoesOnAcrossEntries) {
  start(Anim("MAIN", 2).colours(14, 1));
  // Set after start() because the first frame draws with the foreground in force: 3 on the
  // record's background 1 gives 0x13.
  door().screen.attribute = 0x03;
  std::vector<int> colours;
  const uint64_t began = now();
  for (int i = 0; i < 10; ++i) {
    const int row = 5 + i % 2;  // the bar moves every frame: the pulse is not restarted
    door::pulse_frame(door(), 10, row, "|15Mail");
    EXPECT_EQ(support::row_text(door().screen, row, 10, 13), "Mail");
    colours.push_back(door().screen.at(10, row).attr);
  }
  // Phase 0 keeps the colour in force; then 1-7 over and over.
  EXPECT_EQ(colours,
            (std::vector<int>{0x13, 0x11, 0x18, 0x17, 0x1E, 0x17, 0x18, 0x11, 0x11, 0x18}));
  EXPECT_EQ(now() - began, 10u * door::kPulseFrameMs);
}

TEST_F(BarStyles, PulseReturnsTheKeyThatCame) {
  start(Anim("MAIN", 2).colours(14, 1));
  const uint64_t began = now();
  t_->keyboard->type("q", began + 40);
  door::FrameKey key = door::pulse_frame(door(), 10, 5, "Mail");
  EXPECT_EQ(key.key_char, 'q');
  EXPECT_EQ(now() - began, 40u);
  // The key was used up by the call before, so this frame runs its full time and brings none.
  EXPECT_EQ(door::pulse_frame(door(), 10, 5, "Mail").key_char, 0);
}

class AnsiAnimation : public BarStyles {
 protected:
  // The file must be in place before start(), which opens it. With in_home false nothing is
  // written and the name has to stand for itself.
  void animation(const std::string& file_name, const std::string& text, bool in_home = true) {
    if (in_home) dir_.write(file_name, text);
    start(Anim("MAIN", 3).area(30, 0, 12).file(file_name));
  }
};

TEST_F(AnsiAnimation, LinesTakeTurnsAtOnePlaceWithTheirColoursCarried) {
  // The 0x1A character ends the text, so what follows is not shown as a fourth line and three
  // lines take turns.
  animation("ANIM.ANS",
            "\x1b[1;33mAB\r\nCD\x1b[34m\r\n\x1b[32mEF\x1a"
            "SAUCE");
  std::vector<std::string> shown;
  std::vector<uint16_t> carried;
  const uint64_t began = now();
  // Six calls are two rounds, so the fourth has to begin the file again.
  for (int i = 0; i < 6; ++i) {
    door::ansi_animation_frame(door(), 30, 12);
    shown.push_back(support::row_text(door().screen, 12, 30, 31));
    carried.push_back(bars().frame_foreground);
    EXPECT_EQ(bars().frame_background, 0);
    // The cursor goes back to the start after each line, so the next one is drawn over it.
    EXPECT_EQ(door().screen.cursor_column(), 30);
    EXPECT_EQ(door().screen.cursor_row(), 12);
    if (i == 1) {
      EXPECT_EQ(door().screen.at(30, 12).attr, 0x0E) << "CD in the colour AB left";
    }
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"AB", "CD", "EF", "AB", "CD", "EF"}));
  // Bold stays on from the first line: the third line's green is light green.
  EXPECT_EQ(carried, (std::vector<uint16_t>{14, 0, 10, 14, 0, 10}));
  EXPECT_EQ(now() - began, 6u * door::kAnsiFrameMs);
}

// The replay of a line with relative moves acts on the local screen after
// the echo did: the caller's cursor must not drift from frame to frame.
TEST_F(AnsiAnimation, ALineWithRelativeMovesStaysInPlaceOnTheCallersScreen) {
  animation("ANIM.ANS", "\x1b[2CX\r\n");
  for (int i = 0; i < 15; ++i) door::ansi_animation_frame(door(), 30, 12);
  support::CallerTerminal caller(support::Conventions::bbs);
  caller.feed(t_->link->sent);
  EXPECT_EQ(support::screen_differences(caller, door().screen, 1, 25), "");
  EXPECT_EQ(caller.row_text(12).find('X'), 31u);
  EXPECT_EQ(caller.row_text(12).rfind('X'), 31u) << caller.row_text(12);
  EXPECT_EQ(caller.cursor_column(), door().screen.cursor_column());
}

TEST_F(AnsiAnimation, TheNameAsStoredComesFirst) {
  dir_.write("FIRST.ANS", "home\r\n");
  const std::string stored = dir_.path() + "sub/";
  std::filesystem::create_directory(stored);
  // Two files have the same name but different text, so the picture tells which one was opened.
  std::ofstream(stored + "FIRST.ANS") << "stored\r\n";
  animation(stored + "FIRST.ANS", "", false);
  door::ansi_animation_frame(door(), 30, 12);
  EXPECT_EQ(support::row_text(door().screen, 12, 30, 35), "stored");
}

TEST_F(AnsiAnimation, AMissingFileShowsEmptyLinesAtTheSamePace) {
  for (std::string name : {"NONE.ANS", ""}) {
    SCOPED_TRACE(name);
    animation(name, "", false);
    EXPECT_FALSE(bars().animation.is_open());
    const uint64_t began = now();
    door::ansi_animation_frame(door(), 30, 12);
    EXPECT_EQ(now() - began, uint64_t{door::kAnsiFrameMs});
    EXPECT_EQ(door().screen.cursor_column(), 30);
  }
}

TEST_F(AnsiAnimation, TheHandOffClosesTheFile) {
  animation("ANIM.ANS", "AB\r\n");
  // Without this check the test would also pass if the file had never been opened.
  ASSERT_TRUE(bars().animation.is_open());
  door::close_bar_style(door());
  EXPECT_FALSE(bars().animation.is_open());
}

// Without a visible entry the wave and the pulse have nothing to move: the
// frames still wait and still bring the keys.
TEST_F(BarStyles, WaveAndPulseWithoutAVisibleEntryStillReadTheKeys) {
  // A default state has no visible entry. The wave then waits for a pulse frame too, and the key
  // comes back in state.key_char instead of as a return value.
  for (uint8_t style : {1, 2}) {
    SCOPED_TRACE(static_cast<int>(style));
    start(Anim("MAIN", style).colours(14, 1));
    door::MenuLoopState state;
    uint64_t began = now();
    door::bar_style_frame(door(), state);
    EXPECT_EQ(state.key_char, 0);
    EXPECT_EQ(now() - began, uint64_t{door::kPulseFrameMs});
    // The key is due 10 ms into the next frame and ends its wait there, as it does when there is a
    // bar to draw.
    t_->link->arrive("\r", now() + 10);
    began = now();
    door::bar_style_frame(door(), state);
    EXPECT_EQ(state.key_char, '\r');
    EXPECT_EQ(now() - began, 10u);
  }
}

// A menu of two entries for whole frames of each style, the bar on the first.
class PacedLine : public BarStyles {
 protected:
  void SetUp() override {
    BarStyles::SetUp();
    door().dev.view.reset();  // a minute of frames: no pictures kept
    MenuModel& m = door().menu->model;
    m.items = {{'A', 10, 5, " |14A|11  Read messages         ", false},
               {'B', 10, 6, " |14B|11  Write a message       ", false}};
    m.grid.lengths[0] = 2;
    m.grid.places[0][0] = 1;
    m.grid.places[0][1] = 2;
    dir_.write("BAR.ANS",
               "\x1b[1;34m\xFE\x1b[1;36m\xFE\x1b[1;37m\xFE\x1b[0;37m\r\n"
               "\x1b[0;34m\xFE\x1b[1;34m\xFE\x1b[1;36m\xFE\r\n");
  }
  void style(uint8_t s) {
    start(Anim("MAIN", s)
              .colours(15, 3)
              .area(s == 0 ? 6 : 68, 74, 16)
              .lines({"New this week: the Linux port of the demo door.",
                      "Two entries share the key L."})
              .file("BAR.ANS"));
  }
  // The animation runs until the caller's key comes at key_ms.
  door::FrameKey animate_until_key(uint64_t key_ms) {
    t_->link->arrive("x", key_ms);
    door::MenuLoopState state;
    for (int frames = 0; frames < 100000; ++frames) {
      door::bar_style_frame(door(), state);
      if (state.key_char != 0) return {state.key_char, state.extended_code};
    }
    ADD_FAILURE() << "no key came back";
    return {};
  }
};

// A line whose queue is reported full holds every frame; the keys still come
// at once, and the animation goes on where it stood once the line takes more.
TEST_F(PacedLine, AFullLineHoldsTheFramesButNotTheKeys) {
  for (uint8_t s = 0; s <= 3; ++s) {
    SCOPED_TRACE(static_cast<int>(s));
    fresh_door();
    SetUp();
    style(s);
    t_->link->queue_floor = 1 << 20;
    const BarStyleState before = [&] {
      BarStyleState copy;
      copy.position = bars().position;
      copy.scrolled = bars().scrolled;
      copy.wave_position = bars().wave_position;
      copy.phase = bars().phase;
      return copy;
    }();
    const uint64_t began = now();
    const size_t sent_before = t_->link->sent.size();
    door::FrameKey key = animate_until_key(began + 2000);
    EXPECT_EQ(key.key_char, 'x');
    EXPECT_EQ(now() - began, 2000u) << "the key is read the moment it comes";
    // The wave draws its label once as it starts, style 3 the still bar; no
    // frame follows.
    EXPECT_LE(t_->link->sent.size() - sent_before, s == 1 || s == 3 ? 64u : 16u);
    EXPECT_EQ(bars().position, before.position);
    EXPECT_EQ(bars().scrolled, before.scrolled);
    EXPECT_EQ(bars().wave_position, before.wave_position);
    EXPECT_EQ(bars().phase, before.phase);
    EXPECT_LT(t_->waiter->waits, 200) << "held frames still sleep";

    t_->link->queue_floor = 0;
    const size_t held = t_->link->sent.size();
    animate_until_key(now() + 1000);
    EXPECT_GT(t_->link->sent.size() - held, 100u) << "frames are drawn again";
  }
}

// On a slow line the queue never grows past about two frames, so that after
// a minute of animation a key's answer leaves within a frame's time on the
// wire; unpaced, the wave alone would queue many seconds at 2,400 bps.
TEST_F(PacedLine, AfterAMinuteOnASlowLineTheAnswerIsNotBehindTheAnimation) {
  for (uint32_t bps : {2400u, 9600u}) {
    for (uint8_t s = 0; s <= 3; ++s) {
      SCOPED_TRACE(std::to_string(bps) + " bps, style " + std::to_string(s));
      fresh_door();
      SetUp();
      style(s);
      t_->link->pace(bps / 10);
      animate_until_key(now() + 60000);
      const double backlog_ms = t_->link->wire_free_ms() - static_cast<double>(now());
      const double frame_ms = static_cast<double>(bars().frame_bytes) * 10000.0 / bps;
      EXPECT_GT(t_->link->sent.size(), 500u) << "the animation ran";
      EXPECT_LE(backlog_ms, 2 * frame_ms + 1);
    }
  }
}

// A line of an animation file as long as they come: 34 pairs of blocks, each
// pair in a colour of its own.
std::string long_frame() {
  std::string line;
  for (int i = 0; i < 34; ++i) line += "\x1b[3" + std::to_string(1 + i % 7) + "m\xDB\xDB";
  return line;
}

// After a minute of animation on a slow line, whether the port tells its
// speed, the door times the line, or the line's queue is out of sight beyond
// a fast hop and only the caller record's connect speed tells the pace, the
// answer to a key reaches the caller within 0.3 s of the key with every
// style, wherever in a frame it comes.
TEST_F(PacedLine, AfterAMinuteAKeyIsAnsweredWithinAThirdOfASecond) {
  struct How {
    const char* what;
    bool port_tells;     // the port reports the line's speed
    uint32_t port_bps;   // or this one, faster than the line (0: none)
    bool connect_speed;  // the caller record has the line's speed
    bool queue_hidden;
  } hows[] = {{"timed", false, 0, false, false},
              {"told by the port", true, 0, false, false},
              {"beyond a fast hop, told by the caller record", false, 0, true, true},
              {"beyond a 57,600-bps port, told by the caller record", false, 57600, true, true}};
  for (uint32_t bps : {2400u, 9600u}) {
    for (const How& h : hows) {
      for (uint8_t s = 0; s <= 3; ++s) {
        for (uint64_t late : {0u, 37u, 71u}) {
          SCOPED_TRACE(std::to_string(bps) + " bps " + h.what + ", style " + std::to_string(s) +
                       ", key " + std::to_string(late) + " ms late");
          fresh_door();
          SetUp();
          dir_.write("BAR.ANS", long_frame() + "\r\n\x1b[0m" + long_frame().substr(7) + "\r\n");
          style(s);
          t_->link->pace(bps / 10);
          t_->link->queue_hidden = h.queue_hidden;
          if (h.port_tells) t_->link->reported_bytes_per_second = bps / 10;
          if (h.port_bps != 0) t_->link->reported_bytes_per_second = h.port_bps / 10;
          if (h.connect_speed) door().record.set_baud(static_cast<uint16_t>(bps));
          const uint64_t key_ms = now() + 60000 + late;
          animate_until_key(key_ms);
          // The answer's first byte goes out behind whatever the line still holds.
          const double answer_ms = std::max(t_->link->wire_free_ms(), static_cast<double>(now())) +
                                   10000.0 / bps - static_cast<double>(key_ms);
          EXPECT_LE(answer_ms, 300);
          EXPECT_GT(t_->link->sent.size(), 500u) << "the animation ran";
        }
      }
    }
  }
}

// On a line that keeps up with the animation nothing is held or cut: every
// style sends what it sends on a line without a queue, at the same pace.
TEST_F(PacedLine, OnALineThatKeepsUpFramesGoWholeAtTheirPace) {
  struct Line {
    const char* what;
    uint32_t bytes_per_second;
    bool told;
    uint16_t connect_bps = 19200;  // the caller record's
    bool queue_hidden = false;
  } lines[] = {{"no queue", 0, false},
               {"115,200 bps, timed", 11520, false},
               {"57,600 bps, told by the port", 5760, true},
               {"19,200 bps, told by the port", 1920, true},
               // Nothing tells these lines' pace: frames go as they always did.
               {"2,400 bps beyond a fast hop, connect speed 38,400", 240, false, 38400, true},
               {"2,400 bps beyond a fast hop, a local call", 240, false, 0, true}};
  for (uint8_t s = 0; s <= 3; ++s) {
    std::string reference;
    for (const Line& l : lines) {
      // The wave over the label's blanks draws several frames at one instant,
      // more than 19,200 bps carries before the next: there it is held.
      if (s == 1 && l.bytes_per_second == 1920) continue;
      SCOPED_TRACE(std::string(l.what) + ", style " + std::to_string(s));
      fresh_door();
      SetUp();
      style(s);
      t_->link->pace(l.bytes_per_second);
      if (l.told) t_->link->reported_bytes_per_second = l.bytes_per_second;
      door().record.set_baud(l.connect_bps);
      t_->link->queue_hidden = l.queue_hidden;
      const uint64_t began = now();
      animate_until_key(began + 10000);
      EXPECT_EQ(now() - began, 10000u);
      if (reference.empty()) {
        reference = t_->link->sent;
        continue;
      }
      EXPECT_EQ(t_->link->sent, reference);
    }
  }
}

// A key that comes while a frame goes out in pieces stops it between two of
// them: never inside a sequence, an AVATAR command or a tune, the sysop's
// screen is the caller's, and the next line starts in the colours of the
// last block the caller got.
TEST_F(PacedLine, AKeyCutsAFrameAndBothScreensShowWhatTheCallerGot) {
  std::string avatar_line;
  for (int i = 0; i < 48; ++i)
    avatar_line += std::string("\x16\x01") + char(0x20 + i % 7) + "\xDB\xDB";
  // The tune comes about a third of a second into the frame; it is long on
  // the line and short to play.
  std::string tune_line = long_frame().substr(0, 70) + "\x1b[MF";
  for (int i = 0; i < 12; ++i) tune_line += "T255";
  tune_line += "L64C\x0e" + long_frame().substr(0, 70);
  struct Case {
    const char* what;
    support::Terminal terminal;
    bool utf8;
    support::Conventions conventions;
    std::string line;
    bool ansi_colours;
  } cases[] = {
      {"ANSI colours", support::Terminal::ansi, false, support::Conventions::bbs, long_frame(),
       true},
      {"a UTF-8 caller", support::Terminal::ansi, true, support::Conventions::vt, long_frame(),
       true},
      {"AVATAR colours", support::Terminal::avatar, false, support::Conventions::avatar,
       avatar_line, false},
      // Where the tune's text shows (as libvterm shows it) the blocks are not counted.
      {"a tune first", support::Terminal::ansi, false, support::Conventions::bbs, tune_line, false},
  };
  for (const Case& c : cases) {
    for (uint64_t key_after : {150u, 300u, 520u}) {
      SCOPED_TRACE(std::string(c.what) + ", key after " + std::to_string(key_after) + " ms");
      fresh_door(c.terminal);
      door().dev.view.reset();
      t_->link->utf8 = c.utf8;
      dir_.write("CUT.ANS", c.line + "\r\n");
      start(Anim("MAIN", 3).area(5, 0, 12).file("CUT.ANS"));
      t_->link->pace(240);
      // The first frames go whole until the line has shown its pace.
      for (int i = 0; i < 25; ++i) door::ansi_animation_frame(door(), 5, 12);
      ASSERT_GT(bars().pace.bytes_per_second, 0) << "the line was timed";
      t_->clock->advance_ms(static_cast<uint64_t>(std::max(
                                t_->link->wire_free_ms() - static_cast<double>(now()), 0.0)) +
                            1);

      const size_t before = t_->link->sent.size();
      t_->link->arrive("x", now() + key_after);
      EXPECT_EQ(door::ansi_animation_frame(door(), 5, 12).key_char, 'x');
      const std::string frame = t_->link->sent.substr(before);
      EXPECT_LT(frame.size(), c.line.size()) << "the frame was cut";

      support::CallerTerminal caller(c.conventions);
      caller.feed(t_->link->sent);
      EXPECT_EQ(support::screen_differences(caller, door().screen, 1, 25), "");
      EXPECT_EQ(caller.cursor_column(), 5);
      EXPECT_EQ(caller.cursor_row(), 12);
      const auto count = [&](std::string_view what) {
        size_t n = 0;
        for (size_t at = frame.find(what); at != std::string::npos; at = frame.find(what, at + 1))
          ++n;
        return n;
      };
      EXPECT_EQ(count("\x1b[MF"), count("\x0e")) << "a tune goes whole or not at all";
      const size_t blocks = count("\xDB");
      if (c.ansi_colours && blocks > 0) {
        EXPECT_EQ(bars().frame_foreground,
                  caller.cell(5 + static_cast<int>(blocks) - 1, 12).attr & 0x0F);
      }
    }
  }
}

}  // namespace FILE_LOCAL
}  // namespace

// Menus with an animated bar, whole calls: what the caller's terminal shows
// while the bar moves, and the keys that still work meanwhile.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "door/menu_door_state.h"
#include "fakes/recording_view.h"
#include "support/menu_call.h"
#include "support/setup_fixtures.h"

namespace {
namespace FILE_LOCAL {

using support::CallerTerminal;
using support::MenuCall;
using support::setup_fixtures::AnimationFields;

// A call whose sent bytes are marked at every wait, so that the caller's
// screen can be seen as it stood at any moment.
class AnimatedCall {
 public:
  explicit AnimatedCall(const AnimationFields& animation) {
    call.menu.animated = 1;
    call.menu.slots = {{'A', 10, 5, "Alpha"}, {'B', 10, 6, "Bravo"}};
    call.entries = {{"A", 7, "chose A"}, {"B", 7, "chose B"}};
    call.tree().file("DOOR/ANIMATE.DAT",
                     support::setup_fixtures::animation_record_bytes(animation));
    call.tree().file("DOOR/ANIM.ANS", "\x1b[1;33mone  \r\n\x1b[1;32mtwo  \r\n\x1b[1;36mthree\r\n");
    auto view = std::make_unique<fakes::RecordingView>(*call.devices().clock);
    view->on_render = [this](uint64_t at_ms) {
      marks.emplace_back(at_ms, call.devices().link->sent.size());
    };
    call.door().dev.view = std::move(view);
  }
  // The caller's screen at a time after the menu came up.
  CallerTerminal at(uint64_t ms) const {
    size_t size = 0;
    for (const auto& [t, n] : marks)
      if (t <= MenuCall::kMenuUpMs + ms) size = n;
    CallerTerminal term;
    term.feed(call.devices().link->sent.substr(0, size));
    return term;
  }
  // How many different looks a row had, seen every 100 ms from `from` for 900 ms.
  size_t looks(uint64_t from, int row, int first, int last) const {
    std::set<std::string> seen;
    for (uint64_t t = from; t < from + 900; t += 100)
      seen.insert(support::row_look(at(t), row, first, last));
    return seen.size();
  }

  mutable MenuCall call;
  std::vector<std::pair<uint64_t, size_t>> marks;
};

AnimationFields animation(uint8_t style) {
  AnimationFields a;
  a.menu_name = "MAIN";
  a.bar_style = style;
  a.foreground = 14;
  a.background = 1;
  a.start_column = style == 0 ? 30 : 60;
  a.end_column = 60;
  a.row = 20;
  a.text_lines = {"Scrolling along"};
  a.animation_file = "ANIM.ANS";
  return a;
}

TEST(AnimatedMenu, FramesMoveKeysWorkAndEnterHandsOffAtOnce) {
  struct Case {
    const char* what;
    uint8_t style;
    bool moves_with_the_bar;  // the style animates the bar itself
    bool animates;
  } cases[] = {
      {"scrolling text", 0, false, true},
      {"wave", 1, true, true},
      {"pulse", 2, true, true},
      {"ANSI animation file", 3, false, true},
      {"a style the door does not know is a still bar", 7, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnimatedCall a(animation(c.style));
    a.call.caller_types("\x1b[B", 1000);
    a.call.caller_types("\r", 2000);
    a.call.run();
    EXPECT_EQ(a.call.exit_code, 0);
    EXPECT_EQ(a.call.chosen(), std::vector<std::string>{"chose B"});
    // Enter ends the animation at once: the hand-off follows within a frame.
    EXPECT_LE(a.marks.back().first, MenuCall::kMenuUpMs + 2000 + 100);

    if (c.moves_with_the_bar) {
      EXPECT_GE(a.looks(0, 5, 10, 14), 3u) << "the bar on Alpha moves";
      EXPECT_GE(a.looks(1050, 6, 10, 14), 3u) << "after Down the bar on Bravo moves";
      EXPECT_EQ(a.looks(1050, 5, 10, 14), 1u) << "Alpha stands still";
      EXPECT_EQ(a.at(1500).cell(10, 5).attr, 0x07);
    } else {
      if (c.animates) {
        EXPECT_GE(a.looks(0, 20, 30, 65), 3u) << "the animation moves";
        EXPECT_GE(a.looks(1050, 20, 30, 65), 3u) << "and goes on after Down";
      }
      EXPECT_EQ(a.at(500).cell(10, 5).attr, 0x1F) << "a still bar on Alpha";
      EXPECT_EQ(a.at(1500).cell(10, 6).attr, 0x1F) << "Down moved it to Bravo";
      EXPECT_EQ(a.at(1500).cell(10, 5).attr, 0x07);
    }
    EXPECT_EQ(a.call.door().menu->bars.animation.is_open(), false);
  }
}

TEST(AnimatedMenu, TheWaveStartsAgainOnEachMoveButNotOnAWrap) {
  AnimatedCall a(animation(1));
  a.call.caller_types("\x1b[B", 1000);  // Alpha to Bravo: the wave starts again
  a.call.caller_types("\x1b[B", 2000);  // Bravo wraps to Alpha: it goes on
  a.call.caller_types("\r", 3000);
  std::vector<std::pair<uint64_t, int>> places;
  auto* view = dynamic_cast<fakes::RecordingView*>(a.call.door().dev.view.get());
  auto marks = view->on_render;
  view->on_render = [&](uint64_t t) {
    marks(t);
    if (t >= MenuCall::kMenuUpMs)
      places.emplace_back(t - MenuCall::kMenuUpMs, a.call.door().menu->bars.wave_position);
  };
  a.call.run();
  ASSERT_EQ(a.call.chosen(), std::vector<std::string>{"chose A"});
  // The keys come at whole seconds: a frame drawn then is drawn after the key.
  auto place_after = [&](uint64_t t) {
    for (const auto& [at, p] : places)
      if (at >= t) return p;
    return -1;
  };
  EXPECT_EQ(place_after(1000), 1);
  const int before_wrap = [&] {
    int p = -1;
    for (const auto& [at, place] : places)
      if (at < 2000) p = place;
    return p;
  }();
  EXPECT_NE(place_after(2000), 1);
  EXPECT_NEAR(place_after(2000), before_wrap, 1);
}

}  // namespace FILE_LOCAL
}  // namespace

// The animated bars: ANIMATE.DAT and the animation file it names, as far as
// the four styles and the local ANSI interpreter read them.
#include <memory>
#include <string>

#include "ansi/ansi_replay.h"
#include "door.h"
#include "door/bar_styles.h"
#include "door/menu_door_state.h"
#include "fakes/fake_speaker.h"
#include "harness.h"
#include "targets.h"

namespace fuzz {
namespace {
namespace FILE_LOCAL {

using support::Terminal;

// Two entries in one column, the first with colour codes in its label.
void two_entries(MenuModel& m) {
  m.menu_name = "MAIN";
  m.animated = 1;
  m.items = {{'A', 10, 5, "|14A|11lpha  ", false}, {'B', 10, 6, " Bravo", false}};
  m.grid.lengths[0] = 2;
  m.grid.places[0][0] = 1;
  m.grid.places[0][1] = 2;
}

}  // namespace FILE_LOCAL
}  // namespace

// ANIMATE.DAT, then the animation file (START\ANIM.ANS, the name the seeds'
// records give). The menu runs frames until the caller's key comes.
void fuzz_animation(const uint8_t* data, size_t size) {
  const auto in = parts(as_text(data, size), 2);
  const FileTree tree = file_tree("animation");
  write_file(tree.host("START/ANIMATE.DAT"), in[0]);
  write_file(tree.host("START/ANIM.ANS"), in[1]);

  auto t = started_file_door(tree, FILE_LOCAL::Terminal::ansi);
  Door& door = **t;
  auto speaker = std::make_unique<fakes::FakeSpeaker>(*t->clock);
  fakes::FakeSpeaker& sound = *speaker;
  door.dev.speaker = std::move(speaker);
  FILE_LOCAL::two_entries(door.menu->model);

  const bool ran = runs_to_end([&] {
    door::load_bar_style(door);
    door::start_bar_style(door);
    t->link->arrive("\x1b[B", t->clock->monotonic_ms() + 2000);
    t->link->arrive("\r", t->clock->monotonic_ms() + 4000);
    door::MenuLoopState state;
    for (int frame = 0; frame < 200 && state.key_char != '\r'; ++frame) {
      door::bar_style_frame(door, state);
      check_screen(door);
      check(!sound.sounding, "no tone goes on after a frame");
      if (state.key_char == 0 && state.extended_code == 80) state.current_row = 2;
    }
    if (door::bar_animated(door)) check(state.key_char == '\r', "the keys reach the menu");
  });
  if (!ran) return;

  // Each line on its own: the colours it reports are ANSI colours or the
  // ones passed in.
  std::string_view text = in[1];
  for (int line = 0; line < 50 && !text.empty(); ++line) {
    const size_t end = text.find('\n');
    const std::string_view one = text.substr(0, end);
    uint16_t fg = 1000, bg = 1000;
    if (!runs_to_end([&] { ansi::ansi_replay(door, one, fg, bg); })) return;
    check(fg == 1000 ? bg == 1000 : fg <= 15 && bg <= 7, "reported colours are PC colours");
    check_screen(door);
    check(!sound.sounding, "a tune ends silent");
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace fuzz

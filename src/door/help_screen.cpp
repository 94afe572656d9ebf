#include "door/help_screen.h"

#include <cmath>
#include <string>

#include "door.h"
#include "door/help_pictures.h"
#include "door/menu_loop.h"
#include "platform/control_chars.h"
#include "platform/end_exceptions.h"
#include "term/keys.h"
#include "term/std_output.h"
#include "term/terminal.h"

namespace door {
namespace {
namespace FILE_LOCAL {

constexpr int kSweepPauseMs = 30;
constexpr int kFigurePauseMs = 60;
// The farewell box stays this long, or until a new key: the program ends right
// after it, and a sysop's screen would otherwise never show it.
constexpr int kFarewellMs = 3000;

// The help's drawing. Before start-up it is the local screen's alone: it is
// no message for the console to keep and repeat when the program ends.
void help_write(Door& door, std::string_view text) {
  if (door.device.installed) {
    term::std_write(door, text);
    return;
  }
  door.screen.write(text);
  if (door.dev.view) door.dev.view->render(door.screen);
}

void write_at(Door& door, int column, int row, std::string_view text) {
  term::goto_at(door, column, row);
  help_write(door, text);
}

// Copies a picture onto the local screen only, as video memory was written.
void show_picture(Door& door, const Picture& picture) {
  for (int row = 1; row <= platform::TextScreen::kRows; ++row)
    for (int col = 1; col <= platform::TextScreen::kColumns; ++col)
      door.screen.put(
          col, row,
          picture[static_cast<size_t>((row - 1) * platform::TextScreen::kColumns + col - 1)]);
}

// Before start-up without a keyboard nobody can press a key: every page ends at once.
bool nobody_to_wait_for(const Door& door) { return !door.call.door_started && !door.dev.keyboard; }

void wait_page_key(Door& door) {
  if (!nobody_to_wait_for(door)) term::read_key(door);
}

constexpr std::string_view kPageOne[] = {
    "This program was designed in order to replace the reglar yucky",
    "Ra menus in something much better, letting users use the arrows",
    "choosing with lightbars instead of pressing keys.",
    "This door has it all, from animation/kewl ansis to a simple bar that",
    "everyone can use. Another step in making RA a better place =)",
    "Prepear yourself for the Ultimate program"};

void page_one(Door& door) {
  for (int i = 0; i < 5; ++i) sweep_text(door, 5, 5 + i, kPageOne[i]);
  sweep_text(door, 19, 20, kPageOne[5]);
}

// The keys of the menu, written into the frame picture's middle.
struct KeyLine {
  int row;
  std::string_view text;
};
constexpr KeyLine kPageThree[] = {
    {7, "Cursor keys   move the bar        Enter    choose its entry"},
    {9, "An entry's    key chooses it      Esc      the menu's own way out"},
    {11, "Tab           jump to a menu      Ctrl-D   the music menu"},
    {13, "Ctrl-S        who else is on"},
    {16, "At the sysop's keyboard:"},
    {18, "Alt-M         the jump menu       Alt-P    the pop quiz"},
    // Up and Down are the time keys there, also when the sysop is the caller.
    {20, "Up, Down      a minute more, less  PgUp, PgDn  move the bar"}};

void page_three(Door& door) {
  for (const KeyLine& line : kPageThree) sweep_text(door, 10, line.row, line.text);
}

void draw_warning_box(Door& door) {
  term::set_foreground(door, 9);
  term::set_background(door, 1);
  write_at(door, 25, 1,
           "\xD5" + std::string(11, '\xCD') + "WARNING" + std::string(11, '\xCD') + "\xB8");
  for (int row = 2; row <= 4; ++row)
    write_at(door, 25, row, "\xB3" + std::string(29, ' ') + "\xB3");
  write_at(door, 25, 5, "\xD4" + std::string(29, '\xCD') + "\xBE");
}

}  // namespace FILE_LOCAL
}  // namespace

void sweep_text(Door& door, int column, int row, std::string_view text) {
  const int length = static_cast<int>(text.size());
  bool hurry = false;
  auto put = [&](int position, uint8_t colour) {
    if (position < 1 || position > length) return;
    term::set_foreground(door, colour);
    FILE_LOCAL::write_at(door, column + position - 1, row,
                         text.substr(static_cast<size_t>(position - 1), 1));
  };
  for (int i = 1; i <= length + 3; ++i) {
    put(i - 3, 8);
    put(i - 2, 7);
    put(i - 1, 15);
    put(i, 7);
    if (!hurry) hurry = term::poll_input(door);
    if (hurry) continue;
    term::goto_at(door, column + std::clamp(i - 1, 1, length) - 1, row);
    hurry = term::wait_for_key(door, FILE_LOCAL::kSweepPauseMs);
  }
}

void fade_out(Door& door, int steps, int start, int end, int increment) {
  platform::TextScreen& screen = door.screen;
  const platform::RgbPalette kept = screen.rgb_palette;
  if (steps > 0 && increment > 0) {
    auto faded = [steps](uint8_t v, int k) {
      double part = static_cast<double>(v) / steps;
      return static_cast<uint8_t>(std::clamp(std::lround(v - k * part), 0L, 63L));
    };
    for (int k = start; k <= end; k += increment) {
      for (size_t i = 0; i < kept.size(); ++i)
        screen.rgb_palette[i] = {faded(kept[i].r, k), faded(kept[i].g, k), faded(kept[i].b, k)};
      // As fast as the view takes it: no pause of its own.
      if (door.dev.view) door.dev.view->render(screen);
    }
  }
  term::clear_screen(door);
  screen.rgb_palette = kept;
}

void walking_figure(Door& door) {
  if (FILE_LOCAL::nobody_to_wait_for(door)) return;
  int row = 0, column = 1;
  while (!term::poll_input(door)) {
    row = row % 24 + 1;
    term::goto_at(door, column, row);
    write_pipe_coded(door, row >= 10 && row <= 14 ? "|10<|15o|10>" : "|10\\|15o|10/",
                     FILE_LOCAL::help_write);
    term::goto_at(door, column, row + 1);
    write_pipe_coded(door, "|09/I", FILE_LOCAL::help_write);
    term::wait_for_key(door, FILE_LOCAL::kFigurePauseMs);
    FILE_LOCAL::write_at(door, column, row, "   ");
    FILE_LOCAL::write_at(door, column, row + 1, "   ");
    if (row == 24) column = column == 1 ? 77 : 1;
  }
}

void show_help_screen(Door& door) {
  if (FILE_LOCAL::nobody_to_wait_for(door) && !door.dev.view) {
    // Asked for without a screen or keyboard: the texts as plain lines.
    for (std::string_view line : FILE_LOCAL::kPageOne)
      term::console_write(door, std::string(line) + "\r\n");
    term::console_write(door, "\r\n");
    for (const FILE_LOCAL::KeyLine& line : FILE_LOCAL::kPageThree)
      term::console_write(door, std::string(line.text) + "\r\n");
    platform::end_program(254);
  }
  fade_out(door, 200, 0, 200, 1);
  term::clear_screen(door);
  FILE_LOCAL::page_one(door);
  FILE_LOCAL::wait_page_key(door);

  fade_out(door, 100, 0, 100, 1);
  term::set_background(door, 0);
  term::clear_screen(door);
  FILE_LOCAL::show_picture(door, title_picture());
  FILE_LOCAL::wait_page_key(door);

  fade_out(door, 100, 0, 100, 1);
  term::clear_screen(door);
  FILE_LOCAL::show_picture(door, frame_picture());
  FILE_LOCAL::page_three(door);
  walking_figure(door);

  fade_out(door, 100, 0, 100, 1);
  term::flush_input(door);
  platform::end_program(254);
}

void time_warning(Door& door, uint16_t minutes_left) {
  if (minutes_left == 0) {
    FILE_LOCAL::draw_warning_box(door);
    FILE_LOCAL::write_at(door, 26, 3, "  TimeLimit exceeded. Byebye");
  } else if (minutes_left == 1 || minutes_left == 2) {
    FILE_LOCAL::draw_warning_box(door);
    FILE_LOCAL::write_at(door, 31, 3,
                         "Time Left: " + std::to_string(minutes_left) +
                             (minutes_left == 2 ? " Mins" : " Min ") +
                             static_cast<char>(ctl::kBell));
  } else {
    return;
  }
  term::set_background(door, 0);
  term::set_foreground(door, 15);
  if (minutes_left != 0) return;
  // Keys typed before the box (a bar held moving) would end it unseen.
  term::flush_input(door);
  const uint64_t deadline = door.dev.clock->monotonic_ms() + FILE_LOCAL::kFarewellMs;
  for (;;) {
    const uint64_t now = door.dev.clock->monotonic_ms();
    if (now >= deadline || !term::wait_for_key(door, static_cast<int>(deadline - now))) return;
    if (term::read_key(door) != 0) return;
    term::read_key(door);
    // The sysop's arrows and F-keys are the hot keys this box interrupts
    // (Down took the last minute): they do not end it.
    if (!door.keys.last_key_local) return;
  }
}

}  // namespace door

// The sysop's screen against the caller's: seeded runs of the kind of output
// a door sends (menus, art as distributed, tall screens that scroll, the
// door's own colour, cursor and clear operations, repeated control bytes,
// NULs, iCE colours, animation frames), written through the door's real
// output path for an ANSI, an AVATAR and a UTF-8 (xterm-like) caller, half of
// the runs with the status line shown; the caller's bytes drawn by libvterm
// with BBS terminal conventions (plain libvterm for the UTF-8 caller); the
// local screen and console watchers' pictures of it on 80x25, 80x27 and 80x24
// compared with the caller's cell by cell.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bbs/status_line.h"
#include "door/bar_styles.h"
#include "door/menu_door_state.h"
#include "support/language_files.h"
#include "support/raw_bytes.h"
#include "support/sauce_art.h"
#include "support/started_door.h"
#include "support/temp_dir.h"
#include "support/vterm_screen.h"
#include "term/door_device.h"
#include "term/show_file.h"
#include "term/terminal.h"

namespace {
namespace FILE_LOCAL {

using support::bytes;
using support::Terminal;

// Cases per caller on every run, and where their seeds start.
constexpr int kCases = 300;
constexpr uint32_t kFirstSeed = 0x5EED0000;

// One thing the door does: a write through standard output or one of the
// terminal control operations.
struct Step {
  std::string text;                // written, when op is empty
  std::string op;                  // what op does, for the report
  std::function<void(Door&)> run;  // a terminal control operation
};

// The caller's terminal of a run.
enum class AgreeCaller { ansi, avatar, utf8 };

// A directory of the run's own for the screen and animation files.
const support::TempDir& files_dir() {
  static const support::TempDir dir;
  return dir;
}

// Shows bytes as a screen file, as the menu shows its screen.
void show_screen_file(Door& door, const std::string& bytes) {
  support::write_file(files_dir().path() / "ART.ANS", bytes);
  door.fs = platform::DosFs({{'C', files_dir().path().string()}});
  term::show_file(door, "C:\\ART.ANS", "", false);
}

// One frame of a style-3 bar whose animation file holds the line.
void animation_frame(Door& door, const std::string& line, int column, int row) {
  support::write_file(files_dir().path() / "ANIM.ANS", line + "\r\n");
  door.fs = platform::DosFs({{'C', files_dir().path().string()}});
  auto opened = door.fs.open("C:\\ANIM.ANS", platform::Access::read, platform::Share::deny_write);
  door.menu->bars.animation = std::move(opened.file);
  door::ansi_animation_frame(door, column, row);
  door.menu->bars.animation.close();
}

class Generator {
 public:
  Generator(uint32_t seed, AgreeCaller caller) : rng_(seed), caller_(caller) {}

  std::vector<Step> steps() {
    std::vector<Step> out;
    const int n = pick(10, 40);
    for (int i = 0; i < n; ++i) out.push_back(step());
    return out;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }
  std::string num(int v) { return std::to_string(v); }

  Step write(std::string text) { return Step{std::move(text), "", nullptr}; }
  Step op(std::string what, std::function<void(Door&)> f) { return Step{"", what, std::move(f)}; }

  std::string word() {
    static const std::string letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string w;
    for (int i = pick(1, 12); i > 0; --i) w.push_back(letters[pick(0, letters.size() - 1)]);
    return w;
  }
  // Box drawing, shades and blocks of code page 437.
  char art() {
    static const uint8_t glyphs[] = {176, 177, 178, 219, 220, 221, 222, 223, 179, 180, 191,
                                     192, 193, 194, 195, 196, 197, 217, 218, 186, 187, 188,
                                     200, 201, 205, 254, 249, 250, 132, 148, 129, 225};
    return static_cast<char>(glyphs[pick(0, sizeof glyphs - 1)]);
  }
  std::string text() {
    std::string t;
    for (int i = pick(1, 6); i > 0; --i) {
      if (chance(30)) {
        for (int j = pick(1, 20); j > 0; --j) t.push_back(art());
      } else {
        t += word();
      }
      t.push_back(' ');
    }
    return t;
  }
  // Colour codes whose meaning the local screen models as terminals do.
  std::string sgr() {
    static const int codes[] = {0,  1,  5,  22, 30, 31, 32, 33, 34, 35,
                                36, 37, 40, 41, 42, 43, 44, 45, 46, 47};
    if (chance(5)) return "\x1b[25m";
    if (chance(10)) return "\x1b[m";
    std::string s = "\x1b[";
    for (int i = pick(1, 3); i > 0; --i) {
      s += num(codes[pick(0, sizeof codes / sizeof codes[0] - 1)]);
      if (i > 1) s += ';';
    }
    return s + "m";
  }
  std::string count() {
    switch (pick(0, 5)) {
      case 0:
        return "";
      case 1:
        return "0";
      case 2:
        return num(pick(50, 300));
      default:
        return num(pick(1, 9));
    }
  }
  std::string ansi() {
    switch (pick(0, 17)) {
      case 0:
      case 1:
      case 2:
        return sgr();
      case 3:
        return "\x1b[" + count() + "ABCD"[pick(0, 3)];
      case 4:
        return "\x1b[" + num(pick(1, 30)) + ";" + num(pick(1, 90)) + (chance(80) ? "H" : "f");
      case 5:
        return chance(50) ? "\x1b[H" : "\x1b[" + num(pick(1, 25)) + "H";
      case 6:
        return "\x1b[2J";
      case 7:
        return std::string("\x1b[") + (chance(50) ? "" : num(pick(0, 2))) + "K";
      case 8:
        return std::string("\x1b[") + (chance(30) ? "" : num(pick(0, 1))) + "J";
      case 9:
        // Lines and characters inserted and deleted.
        return "\x1b[" + count() + "LM@P"[pick(0, 3)];
      case 10:
      case 11:
        // libvterm takes ESC [ s for setting the left and right margins, where
        // xterm itself saves the cursor: not for the xterm-like caller here.
        if (caller_ == AgreeCaller::utf8) return "\r";
        if (!saved_ || pick(0, 1) == 0) {
          saved_ = true;
          return "\x1b[s";
        }
        return "\x1b[u";
      case 12:
        return "\t";
      case 13:
        return "\r\n";
      case 14:
        return chance(50) ? "\r" : "\b";
      case 15: {
        static const char* quiet[] = {"\x1b[?25l", "\x1b[?25h", "\x1b[>0c", "\x1b(B", "\x1b[6n"};
        return quiet[pick(0, 4)];
      }
      default:
        return "\n";
    }
  }
  std::string avatar() {
    switch (pick(0, 14)) {
      case 0:
        return bytes({22, 1, pick(0, 255)});
      case 1:
        return bytes({22, 2});
      case 2:
        return bytes({22, pick(3, 6)});
      case 3:
        return bytes({22, 7});
      case 4:
        return bytes({22, 8, pick(1, 25), pick(1, 80)});
      case 5:
        return bytes({22, 9}) + word();
      case 6:
      case 7: {
        // A rectangle, whole width half of the time; sometimes with zeros.
        const int top = pick(0, 25), bottom = pick(top, 25);
        const bool whole = chance(50);
        const int left = whole ? 1 : pick(0, 80), right = whole ? 80 : pick(left, 80);
        return bytes({22, pick(10, 11), chance(10) ? 0 : pick(1, 5), top, left, bottom, right});
      }
      case 8:
        return bytes({22, 12, pick(0, 255), pick(0, 6), pick(0, 40)});
      case 9:
        return bytes({22, 13, pick(0, 255), static_cast<uint8_t>(art()), pick(0, 6), pick(0, 40)});
      case 10:
        return bytes({22, 14});
      case 11:
        return bytes({25, static_cast<uint8_t>(chance(50) ? art() : 'x'), pick(0, 90)});
      case 12: {
        const std::string p = word();
        return bytes({22, 25, static_cast<int>(p.size())}) + p + bytes({pick(0, 5)});
      }
      case 13:
        return "\x0C";
      default:
        return bytes({22, 6});
    }
  }
  // A menu line as screens draw them: placed, coloured, text, cleared to the end.
  std::string menu_line() {
    return "\x1b[" + num(pick(2, 24)) + ";" + num(pick(1, 60)) + "H" + sgr() + text() +
           (chance(50) ? "\x1b[K" : "");
  }
  // ANSI art: runs of blocks in colours, moved over with ESC [ n C.
  std::string art_line() {
    std::string l;
    for (int i = pick(2, 8); i > 0; --i) {
      l += sgr();
      for (int j = pick(1, 15); j > 0; --j) l.push_back(art());
      if (chance(30)) l += "\x1b[" + num(pick(1, 10)) + "C";
    }
    return l + "\r\n";
  }

  // A control byte an AVATAR repeat may carry. An xterm-like terminal draws
  // none of them as glyphs: only those that act are sent to one.
  int control() {
    static const int acting[] = {0, 7, 8, 9, 10, 13, 27};
    if (caller_ == AgreeCaller::utf8) return acting[pick(0, 6)];
    const int b = pick(0, 32);
    return b == 32 ? 127 : b;
  }
  // An AVATAR repeat of a control byte; a repeated ESC starts a CSI sequence
  // (what an ESC and a letter do differs from terminal to terminal).
  std::string repeat(int count) {
    const int c = control();
    return bytes({25, c, count}) + (c == 27 ? (chance(50) ? "[1m" : "[m") : "");
  }
  // A screen taller than the caller's 25 rows, or just as tall: it scrolls.
  std::string tall_screen() {
    std::string t;
    const int lines = pick(23, 30);
    for (int i = 1; i <= lines; ++i) t += sgr() + text() + (i < lines ? "\r\n" : "");
    return t;
  }
  Step extra() {
    switch (pick(0, 7)) {
      case 0:
        return write(tall_screen());
      case 1:
        return write(repeat(pick(1, 4)) + word());
      case 2:
        return write(word() + std::string(static_cast<size_t>(pick(1, 3)), '\0') + word());
      case 3:
        // An xterm-like terminal has no iCE colours to switch to.
        if (caller_ == AgreeCaller::utf8) return write(word());
        return write(chance(60) ? "\x1b[?33h" : "\x1b[?33l");
      case 4: {
        const std::string art = support::art_as_distributed(
            support::menu_art(pick(3, 28), caller_ != AgreeCaller::utf8 && chance(50)),
            chance(50) ? std::vector<std::string>{"comment " + word()}
                       : std::vector<std::string>{});
        return op("show a screen file with a SAUCE record",
                  [art](Door& d) { show_screen_file(d, art); });
      }
      case 5: {
        std::string line = "\x1b[" + num(pick(1, 4)) + "C" + word();
        if (chance(50)) line += "\x1b[" + num(pick(1, 3)) + "D" + sgr() + word();
        const int c = pick(1, 60), r = pick(1, 25), frames = pick(1, 4);
        return op("style-3 frames of \"" + line + "\" x" + num(frames), [=](Door& d) {
          for (int i = 0; i < frames; ++i) animation_frame(d, line, c, r);
        });
      }
      default:
        return write(repeat(pick(1, 90)));
    }
  }

  Step step() {
    if (chance(25)) return extra();
    switch (pick(0, 19)) {
      case 0:
      case 1:
      case 2:
        return write(text());
      case 3:
      case 4:
      case 5:
        return write(ansi());
      case 6:
      case 7:
      case 8:
        return write(avatar());
      case 9:
        return write(menu_line());
      case 10:
        return write(art_line());
      case 11:
        return write(std::string(pick(70, 200), 'w'));  // wraps, and scrolls at the bottom
      case 12: {
        const int c = pick(0, 85), r = pick(0, 27);
        return op("goto_xy " + num(c) + "," + num(r), [c, r](Door& d) { term::goto_xy(d, c, r); });
      }
      case 13: {
        const int c = pick(0, 31);
        return op("set_foreground " + num(c), [c](Door& d) { term::set_foreground(d, c); });
      }
      case 14: {
        const int c = pick(0, 7);
        return op("set_background " + num(c), [c](Door& d) { term::set_background(d, c); });
      }
      case 15:
        return chance(50) ? op("low_intensity", [](Door& d) { term::low_intensity(d); })
                          : op("high_intensity", [](Door& d) { term::high_intensity(d); });
      case 16:
        return op("clear_to_eol", [](Door& d) { term::clear_to_eol(d); });
      case 17: {
        const int n = pick(0, 30);
        return op("repeat_char " + num(n), [n](Door& d) { term::repeat_char(d, '=', n); });
      }
      case 18:
        if (chance(30)) return op("clear_screen", [](Door& d) { term::clear_screen(d); });
        return write(text());
      default:
        return write("\r\n" + text());
    }
  }

  std::mt19937 rng_;
  AgreeCaller caller_;
  bool saved_ = false;
};

// Runs the steps (all, or the first `upto`) and returns where the screens
// differ: the local screen's cells and cursor, then each watcher's picture;
// empty when they agree.
std::string run(const std::vector<Step>& steps, AgreeCaller caller, bool status, size_t upto) {
  auto t =
      support::make_started_door(caller == AgreeCaller::avatar ? Terminal::avatar : Terminal::ansi);
  Door& door = **t;
  t->link->utf8 = caller == AgreeCaller::utf8;
  if (status) bbs::redraw_status_page(door, 1);
  std::vector<support::ViewWatcher> watchers;
  for (int rows : {25, 27, 24}) watchers.emplace_back(rows);
  term::clear_screen(door);
  for (size_t i = 0; i < upto && i < steps.size(); ++i) {
    if (steps[i].run)
      steps[i].run(door);
    else
      term::door_write(door, steps[i].text);
    for (support::ViewWatcher& w : watchers) w.look(door.screen);
  }
  support::CallerTerminal term(caller == AgreeCaller::avatar ? support::Conventions::avatar
                               : caller == AgreeCaller::utf8 ? support::Conventions::vt
                                                             : support::Conventions::bbs);
  term.feed(t->link->sent);
  return support::pictures_differ(term, door.screen, watchers);
}

void check_caller(AgreeCaller caller) {
  for (int k = 0; k < kCases; ++k) {
    const uint32_t seed = kFirstSeed + static_cast<uint32_t>(k);
    const bool status = (seed & 1) != 0;
    const std::vector<Step> steps = Generator(seed, caller).steps();
    if (run(steps, caller, status, steps.size()).empty()) continue;
    // The first step after which the screens part, and how.
    size_t first = 1;
    while (first < steps.size() && run(steps, caller, status, first).empty()) ++first;
    const Step& s = steps[first - 1];
    ADD_FAILURE() << "seed " << std::hex << seed << std::dec
                  << (status ? ", status line shown" : "") << ", step " << first << " of "
                  << steps.size() << ": "
                  << (s.run ? s.op : "write \"" + support::printable(s.text) + "\"") << "\n"
                  << run(steps, caller, status, first);
    return;  // one case is enough to read
  }
}

TEST(ScreensAgree, AnAnsiCallerSeesTheSysopsScreen) { check_caller(AgreeCaller::ansi); }

TEST(ScreensAgree, AnAvatarCallerSeesTheSysopsScreen) { check_caller(AgreeCaller::avatar); }

TEST(ScreensAgree, AnXtermLikeCallerSeesTheSysopsScreen) { check_caller(AgreeCaller::utf8); }

}  // namespace FILE_LOCAL
}  // namespace

// Whole screen files of the shapes drawing programs wrote, shown as the menu
// shows its screen, for ANSI, AVATAR and UTF-8 callers with the status line
// shown and hidden: the caller's screen as a BBS terminal draws it against the
// local screen and console watchers of 80x25, 80x27 and 80x24.
//
// Made apart from the door's other screen generators: a file here is a
// stream of drawn lines (long ones wrapping at column 80 with no line end,
// ones ending just at column 80 before CR LF, ESC [ n C for blanks), placed
// blocks, saved and restored places, colour combinations and resets, clamped
// and overshooting moves, clears in the middle, the odd control byte, stray
// and unfinished sequences, other programs' private modes and 24-bit colour,
// and a SAUCE record of any size with or without comments.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "bbs/status_line.h"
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

constexpr int kFiles = 120;  // per caller and status choice
constexpr uint32_t kFirstSeed = 0xA27F0000;

enum class Caller { ansi, avatar, utf8 };

class ArtFile {
 public:
  ArtFile(uint32_t seed, Caller caller) : rng_(seed), caller_(caller) {}

  std::string make() {
    std::string art;
    if (chance(40)) art += "\x1b[0m";
    if (chance(50)) art += chance(50) ? "\x1b[2J" : "\x1b[40m\x1b[2J\x1b[1;1H";
    if (chance(20)) art += "\x1b[?7h";
    if (ice_allowed() && chance(25)) art += "\x1b[?33h";
    const int lines = pick(30, 200);
    for (int i = 0; i < lines; ++i) art += line();
    if (chance(50)) art += "\x1b[0m";
    if (chance(60)) return with_sauce(art);
    return art;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }
  std::string num(int v) { return std::to_string(v); }
  bool ice_allowed() const { return caller_ != Caller::utf8; }

  // Blocks, shades, lines and the letters that art mixes in.
  char glyph() {
    static const uint8_t art[] = {176, 177, 178, 219, 220, 221, 222, 223, 254, 250, 249,
                                  196, 205, 179, 186, 201, 187, 200, 188, 218, 191, 192,
                                  217, 195, 180, 194, 193, 197, 155, 156, 157, 248};
    if (chance(25)) return static_cast<char>("AaBbSsTtUuVvXx.:-+=*#@!"[pick(0, 22)]);
    // The control bytes art uses for their glyphs (triangles, hearts, the
    // house), but those that are text codes or AVATAR commands.
    static const uint8_t controls[] = {2,  3,  4,  5,  14, 15, 16, 17, 18,
                                       19, 20, 21, 28, 29, 30, 31, 127};
    if (chance(2)) return static_cast<char>(controls[pick(0, sizeof controls - 1)]);
    if (chance(5)) return ' ';
    return static_cast<char>(art[pick(0, sizeof art - 1)]);
  }
  std::string glyphs(int n) {
    std::string g;
    for (int i = 0; i < n; ++i) g.push_back(glyph());
    return g;
  }

  std::string colour() {
    switch (pick(0, 9)) {
      case 0:
        return "\x1b[m";
      case 1:
        return "\x1b[0;1;5;" + num(pick(30, 37)) + ";" + num(pick(40, 47)) + "m";
      case 2:
        return "\x1b[" + num(pick(30, 37)) + "m";
      case 3:
        return "\x1b[1;" + num(pick(30, 37)) + "m";
      case 4:
        return "\x1b[0;" + num(pick(30, 37)) + ";" + num(pick(40, 47)) + "m";
      case 5:
        return "\x1b[5;" + num(pick(40, 47)) + "m";
      case 6:
        return "\x1b[" + num(pick(40, 47)) + "m";
      case 7:
        return "\x1b[0m";
      case 8:
        return "\x1b[22;" + num(pick(30, 37)) + "m";
      default:
        return "\x1b[" + num(pick(30, 37)) + ";" + num(pick(40, 47)) + ";1m";
    }
  }

  // Something drawing programs put between runs of glyphs.
  std::string between() {
    switch (pick(0, 24)) {
      case 0:
      case 1:
      case 2:
        return "\x1b[" + num(pick(1, 12)) + "C";
      case 3:
        return "\x1b[C";
      case 4:
      case 5:
        // libvterm takes ESC [ s for its left and right margins, where
        // xterm saves the cursor: not for the xterm-like caller here.
        if (caller_ == Caller::utf8) return "\r";
        return pick(0, 1) ? "\x1b[s" : "\x1b[u";
      case 6:
        return "\x1b[K";
      case 7:
        return "\x1b[255D";
      case 8:
        return "\x1b[" + num(pick(1, 3)) + "A";
      case 9:
        return "\x1b[" + num(pick(1, 3)) + "B";
      case 10:
        return "\x1b[" + num(pick(1, 5)) + "D";
      case 11:
        return "\t";
      case 12:
        return "\b";
      case 13:
        return "\a";
      case 14:
        // Private modes and queries of other terminals.
        return std::string(chance(50) ? "\x1b[?25l" : "\x1b[?25h");
      case 15:
        return chance(50) ? "\x1b[=7h" : "\x1b[?1000l";
      case 16:
        // 24-bit colour as PabloDraw writes it: no effect on a BBS terminal.
        return "\x1b[" + num(pick(0, 1)) + ";" + num(pick(0, 255)) + ";" + num(pick(0, 255)) + ";" +
               num(pick(0, 255)) + "t";
      case 17:
        return "\x9B";  // a cp437 glyph, not a CSI
      case 18:
        return "\x1A";  // Ctrl-Z in the text
      case 19:
        return "\x1b[" + num(pick(60, 255)) + "C";  // past the right edge
      case 20:
        return "\x1b[" + num(pick(30, 99)) + "A";  // past the top
      case 21:
        return "\x1b[" + num(pick(0, 40)) + ";" + num(pick(0, 99)) + "H";
      case 22:
        // Unfinished: the next ESC starts over. (A glyph right after it is
        // read differently from terminal to terminal.)
        return "\x1b[1;2;3" + colour();
      case 23:
        return "\x1b[6n";
      default:
        return colour();
    }
  }

  // One line as written: runs of coloured glyphs, then a line end.
  std::string line() {
    std::string l;
    switch (pick(0, 19)) {
      case 0:
        // Ends exactly at column 80, then CR LF.
        return "\x1b[255D" + colour() + glyphs(80) + "\r\n";
      case 1:
        // A long line wrapping at column 80 with no line end of its own.
        return colour() + glyphs(pick(81, 240));
      case 2:
        return "\x1b[" + num(pick(1, 25)) + ";" + num(pick(1, 80)) + "H" + colour() +
               glyphs(pick(1, 30));
      case 3:
        return "\x1b[2J";
      case 4:
        return chance(50) ? "\x1b[?7l" + glyphs(pick(70, 90)) + "\x1b[?7h\r\n" : "\x0C";
      case 5:
        return "\x1b[255B" + glyphs(pick(1, 10)) + "\r\n";
      case 6:
        if (caller_ == Caller::utf8) return glyphs(pick(1, 20));
        return std::string("\x1b[") + (chance(50) ? "s" : "u") + glyphs(pick(1, 20));
      default:
        break;
    }
    for (int i = pick(1, 6); i > 0; --i) {
      if (chance(60)) l += colour();
      l += glyphs(pick(1, 20));
      if (chance(50)) l += between();
    }
    if (chance(10)) return l;  // the next line goes on where this one ended
    return l + (chance(85) ? "\r\n" : "\n");
  }

  std::string with_sauce(const std::string& body) {
    std::vector<std::string> comments;
    for (int i = pick(0, 3) == 0 ? pick(1, 4) : 0; i > 0; --i)
      comments.push_back("by " + glyphs(pick(0, 70)));
    support::SauceFields f;
    f.ice_colours = chance(30);
    f.title = glyphs(pick(0, 40));
    return support::art_as_distributed(body, comments, f);
  }

  std::mt19937 rng_;
  Caller caller_;
};

// The same shapes in AVATAR: colours by 22 1, places by 22 8, blanks and
// bars by repeats (25 c n), of glyphs and of control bytes.
class AvatarFile {
 public:
  explicit AvatarFile(uint32_t seed) : rng_(seed) {}

  std::string make() {
    std::string art = chance(50) ? "\x0C" : "";
    const int lines = pick(30, 120);
    for (int i = 0; i < lines; ++i) art += line();
    return chance(50) ? support::art_as_distributed(art) : art;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }

  int glyph() {
    static const int art[] = {176, 177, 178, 219, 220, 223, 196, 205, 179, 'A', 'z', '*'};
    return art[pick(0, sizeof art / sizeof art[0] - 1)];
  }
  std::string piece() {
    switch (pick(0, 11)) {
      case 0:
      case 1:
        return bytes({22, 1, pick(0, 127)});
      case 2:
      case 3:
        return bytes({25, glyph(), pick(1, 90)});
      case 4: {
        static const int controls[] = {0, 7, 8, 9, 10, 13, ' '};
        return bytes({25, controls[pick(0, 6)], pick(1, 12)});
      }
      case 5:
        return bytes({22, 8, pick(1, 25), pick(1, 80)});
      case 6:
        return bytes({22, 7});
      case 7:
        return bytes({22, 2});
      case 8:
        return bytes({22, pick(3, 6)});
      case 9:
        return "\x1b[" + std::to_string(pick(1, 9)) + "C";
      default: {
        std::string g;
        for (int i = pick(1, 20); i > 0; --i) g.push_back(static_cast<char>(glyph()));
        return g;
      }
    }
  }
  std::string line() {
    std::string l;
    for (int i = pick(1, 6); i > 0; --i) l += piece();
    return l + (chance(80) ? "\r\n" : "");
  }

  std::mt19937 rng_;
};

std::string art_for(uint32_t seed, Caller caller) {
  if (caller == Caller::avatar && (seed & 2) != 0) return AvatarFile(seed).make();
  return ArtFile(seed, caller).make();
}

const support::TempDir& files_dir() {
  static const support::TempDir dir;
  return dir;
}

// Where the caller's screen and the sysop's pictures part; empty when not.
std::string differences(
    const std::string& art, Caller caller, bool status,
    const std::function<void(const support::CallerTerminal&)>& caller_sees = {}) {
  auto t = support::make_started_door(caller == Caller::avatar ? support::Terminal::avatar
                                                               : support::Terminal::ansi);
  Door& door = **t;
  t->link->utf8 = caller == Caller::utf8;
  if (status) bbs::redraw_status_page(door, 1);
  std::vector<support::ViewWatcher> watchers;
  for (int rows : {25, 27, 24}) watchers.emplace_back(rows);
  support::write_file(files_dir().path() / "MAIN.ANS", art);
  door.fs = platform::DosFs({{'C', files_dir().path().string()}});
  if (term::show_file(door, "C:\\MAIN.ANS", "", false) == term::kShowNotFound)
    return "the screen file was not found\n";
  if (t->link->sent.empty()) return "nothing was sent\n";
  for (support::ViewWatcher& w : watchers) w.look(door.screen);
  support::CallerTerminal term(caller == Caller::avatar ? support::Conventions::avatar
                               : caller == Caller::utf8 ? support::Conventions::vt
                                                        : support::Conventions::bbs);
  term.feed(t->link->sent);
  if (caller_sees) caller_sees(term);
  return support::pictures_differ(term, door.screen, watchers);
}

// A smaller file that the pictures still part on: pieces are taken out,
// larger ones first, as long as the difference stays.
std::string smallest(std::string art, Caller caller, bool status) {
  for (size_t piece = art.size() / 2; piece >= 1; piece /= 2) {
    for (size_t at = 0; at + piece <= art.size();) {
      std::string fewer = art.substr(0, at) + art.substr(at + piece);
      if (!differences(fewer, caller, status).empty())
        art = std::move(fewer);
      else
        at += piece;
    }
  }
  return art;
}

void check(Caller caller) {
  int failed = 0;
  const char* dump = std::getenv("TAVISEL_ART_DUMP");
  for (int k = 0; k < kFiles * 2; ++k) {
    const uint32_t seed = kFirstSeed + static_cast<uint32_t>(k);
    const bool status = (k & 1) != 0;
    const std::string art = art_for(seed, caller);
    if (dump) {
      char name[64];
      std::snprintf(name, sizeof name, "/%08X.%s", seed, caller == Caller::avatar ? "AVT" : "ANS");
      std::ofstream(std::string(dump) + name, std::ios::binary) << art;
    }
    const std::string diff = differences(art, caller, status);
    if (diff.empty()) continue;
    ADD_FAILURE() << "seed " << std::hex << seed << std::dec
                  << (status ? ", status line shown" : ", no status line") << "\n"
                  << diff << "smallest: \"" << support::printable(smallest(art, caller, status))
                  << "\"";
    if (++failed >= 3) return;
  }
}

TEST(ArtPack, AnAnsiCallerSeesTheSysopsScreen) { check(Caller::ansi); }
TEST(ArtPack, AnAvatarCallerSeesTheSysopsScreen) { check(Caller::avatar); }
TEST(ArtPack, AnXtermLikeCallerSeesTheSysopsScreen) { check(Caller::utf8); }

// Line wrap turned off, as art that draws into column 80 of the last row
// does: the caller's cursor stays in column 80 and the next glyph overwrites
// that cell.
TEST(ArtPack, LineWrapOffKeepsTheCursorInColumn80) {
  struct Case {
    const char* what;
    Caller caller;
    std::string art;
    int row;               // where the line was drawn
    std::string line_end;  // its columns 77-80
    int cursor_column, cursor_row;
  };
  const std::string line(76, '-');
  const Case cases[] = {
      {"VT form", Caller::ansi, "\x1b[?7l" + line + "abcdXYZ", 1, "abcZ", 80, 1},
      {"PC console form", Caller::ansi, "\x1b[=7l" + line + "abcdXYZ", 1, "abcZ", 80, 1},
      {"on again", Caller::ansi, "\x1b[?7l" + line + "abcdX\x1b[?7hYZ", 1, "abcY", 2, 2},
      {"AVATAR caller", Caller::avatar, "\x1b[?7l" + line + "abcdXYZ", 1, "abcZ", 80, 1},
      {"at the bottom row", Caller::ansi, "\x1b[25;1H\x1b[?7l" + line + "abcdXYZ", 25, "abcZ", 80,
       25},
      {"xterm-like caller", Caller::utf8, "\x1b[?7l" + line + "abcdXYZ", 1, "abcZ", 80, 1},
  };
  for (const Case& c : cases) {
    for (bool status : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (status ? ", status line shown" : ""));
      const auto caller_sees = [&c](const support::CallerTerminal& t) {
        EXPECT_EQ(t.row_text(c.row).substr(76), c.line_end);
        EXPECT_EQ(t.cursor_column(), c.cursor_column);
        EXPECT_EQ(t.cursor_row(), c.cursor_row);
      };
      EXPECT_EQ(differences(c.art, c.caller, status, caller_sees), "");
    }
  }
}

}  // namespace FILE_LOCAL
}  // namespace

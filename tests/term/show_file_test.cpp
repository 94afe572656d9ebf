#include "term/show_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbs/hot_key_state.h"
#include "bbs/language_state.h"
#include "platform/end_exceptions.h"
#include "support/language_files.h"
#include "support/sauce_art.h"
#include "support/screen_dirs.h"
#include "support/screen_text.h"
#include "support/started_door.h"
#include "term/door_device.h"
#include "term/sauce.h"

namespace {
namespace FILE_LOCAL {

using support::ScreenDirs;
using support::Terminal;
using term::show_file;

enum class Caller { plain, ansi, avatar, rip };

std::unique_ptr<support::TestDoor> door_for(Caller caller) {
  auto t = support::make_started_door(caller == Caller::plain    ? Terminal::plain
                                      : caller == Caller::avatar ? Terminal::avatar
                                                                 : Terminal::ansi);
  support::set_rip_mode(**t, caller == Caller::rip);
  return t;
}

// "L01\r\n" ... up to the given number of lines.
std::string numbered_lines(int first, int last) {
  std::string out;
  for (int i = first; i <= last; ++i) {
    out += 'L';
    out += static_cast<char>('0' + i / 10);
    out += static_cast<char>('0' + i % 10);
    out += "\r\n";
  }
  return out;
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const std::string kPromptShown = "Continue? [Yes/no/=]";

// The lines written before the first more prompt (its colour code aside).
std::string lines_before_prompt(const std::string& sent,
                                const std::string& prompt_shown = kPromptShown) {
  std::string before = sent.substr(0, sent.find(prompt_shown));
  return before.substr(0, before.rfind('\n') + 1);
}

std::string erase_of(const std::string& prompt_shown) {
  std::string erase;
  for (size_t i = 0; i < prompt_shown.size(); ++i) erase += "\b \b";
  return erase;
}

TEST(ShowFile, PicksTheVariantForTheCallersTerminalAcrossTheFourDirectories) {
  using D = ScreenDirs::Dir;
  struct Case {
    const char* what;
    Caller caller;
    std::vector<std::pair<D, std::string>> files;  // file names; each holds "<dir>:<name>"
    std::string shown;                             // empty: not found
  };
  const Case cases[] = {
      {"ansi takes .ANS over .ASC",
       Caller::ansi,
       {{D::language, "NEWS.ANS"}, {D::language, "NEWS.ASC"}},
       "0:NEWS.ANS"},
      {"plain takes .ASC over .ANS",
       Caller::plain,
       {{D::language, "NEWS.ANS"}, {D::language, "NEWS.ASC"}},
       "0:NEWS.ASC"},
      {"avatar takes .AVT",
       Caller::avatar,
       {{D::language, "NEWS.ANS"}, {D::language, "NEWS.AVT"}},
       "0:NEWS.AVT"},
      {"rip takes .RIP over .VOK",
       Caller::rip,
       {{D::language, "NEWS.VOK"}, {D::language, "NEWS.RIP"}},
       "0:NEWS.RIP"},
      {".VOK first for ansi",
       Caller::ansi,
       {{D::language, "NEWS.VOK"}, {D::language, "NEWS.ANS"}},
       "0:NEWS.VOK"},
      {".VOK first for avatar",
       Caller::avatar,
       {{D::language, "NEWS.VOK"}, {D::language, "NEWS.AVT"}},
       "0:NEWS.VOK"},
      {"rip without .RIP falls to .ANS",
       Caller::rip,
       {{D::language, "NEWS.VOK"}, {D::language, "NEWS.ANS"}},
       "0:NEWS.ANS"},
      {"plain with only .VOK searches on",
       Caller::plain,
       {{D::language, "NEWS.VOK"}, {D::home, "NEWS.ASC"}},
       "1:NEWS.ASC"},
      {"plain with only .VOK anywhere shows it",
       Caller::plain,
       {{D::language, "NEWS.VOK"}},
       "0:NEWS.VOK"},
      {"ansi falls back to .ASC", Caller::ansi, {{D::language, "NEWS.ASC"}}, "0:NEWS.ASC"},
      {"avatar is not ansi",
       Caller::avatar,
       {{D::language, "NEWS.ANS"}, {D::current, "NEWS.ASC"}},
       "2:NEWS.ASC"},
      {"home before current",
       Caller::ansi,
       {{D::home, "NEWS.ASC"}, {D::current, "NEWS.ANS"}},
       "1:NEWS.ASC"},
      {".VOK first in home",
       Caller::ansi,
       {{D::home, "NEWS.VOK"}, {D::home, "NEWS.ANS"}},
       "1:NEWS.VOK"},
      {"no .RIP outside the language directory",
       Caller::rip,
       {{D::home, "NEWS.RIP"}, {D::home, "NEWS.ANS"}},
       "1:NEWS.ANS"},
      {"current before RA's",
       Caller::ansi,
       {{D::current, "NEWS.ANS"}, {D::ra_text, "NEWS.VOK"}},
       "2:NEWS.ANS"},
      {"RA's text directory last", Caller::avatar, {{D::ra_text, "NEWS.AVT"}}, "3:NEWS.AVT"},
      {"names match without regard to case",
       Caller::ansi,
       {{D::ra_text, "news.ans"}},
       "3:news.ans"},
      {"the bare name in the current directory",
       Caller::ansi,
       {{D::current, "NEWS"}, {D::home, "NEWS.TXT"}},
       "2:NEWS"},
      {"the bare name nowhere else", Caller::ansi, {{D::home, "NEWS"}}, ""},
      {"nothing at all", Caller::plain, {}, ""},
  };
  for (const Case& c : cases) {
    auto t = door_for(c.caller);
    ScreenDirs dirs(**t);
    for (const auto& [dir, name] : c.files)
      dirs.write(dir, name, std::to_string(static_cast<int>(dir)) + ":" + name);
    uint8_t result = show_file(**t, "NEWS", "", false);
    EXPECT_EQ(result, c.shown.empty() ? term::kShowNotFound : term::kShowDone) << c.what;
    EXPECT_EQ(t->link->sent, c.shown) << c.what;
    EXPECT_FALSE((*t)->display.display_running) << c.what;
  }
}

TEST(ShowFile, ANameWithADotOrAPathIsTriedAsItStands) {
  auto t = door_for(Caller::ansi);
  Door& door = **t;
  ScreenDirs dirs(door);
  dirs.write(ScreenDirs::language, "INFO.TXT", "in the language directory");
  dirs.write(ScreenDirs::home, "INFO.TXT", "in home");
  dirs.write(ScreenDirs::home, "MAIN.ANS", "main screen");

  EXPECT_EQ(show_file(door, "INFO.TXT", "", false), term::kShowNotFound);
  EXPECT_EQ(show_file(door, (dirs.path(ScreenDirs::home) / "main.ans").string(), "", false),
            term::kShowDone);
  EXPECT_EQ(show_file(door, dirs.path(ScreenDirs::home).string() + "/MAIN", "", false),
            term::kShowNotFound);
  EXPECT_EQ(t->link->sent, "main screen");
}

TEST(ShowFile, AMissingFileWritesNothingAndLeavesTheStateAsItWas) {
  auto t = door_for(Caller::ansi);
  Door& door = **t;
  ScreenDirs dirs(door);
  door.device.abort.keys = "q";
  EXPECT_EQ(show_file(door, "GONE", "sS", true), term::kShowNotFound);
  EXPECT_EQ(t->link->sent, "");
  EXPECT_EQ(door.device.abort.keys, "q");
  EXPECT_FALSE(door.display.display_running);
  EXPECT_EQ(t->link->drains, 0);
}

TEST(ShowFile, ShowsTheFilesBytesAsTheDoorWritesThem) {
  // Screen files are the sysop's own: their text codes and sequences run.
  const std::string content = "\x1b[1;33m`A14:Hi\x16\x01\x1f there\r\n" + std::string(200, 'x');
  auto t = door_for(Caller::ansi);
  ScreenDirs dirs(**t);
  dirs.write(ScreenDirs::home, "CODES.VOK", content);
  EXPECT_EQ(show_file(**t, "CODES", "", false), term::kShowDone);

  auto twin = door_for(Caller::ansi);
  term::door_write(**twin, content.substr(0, 128));
  term::door_write(**twin, content.substr(128));
  EXPECT_EQ(t->link->sent, twin->link->sent);
  for (int row = 1; row <= 4; ++row)
    EXPECT_EQ(support::shown_row((**t).screen, row), support::shown_row((**twin).screen, row));
}

TEST(ShowFile, PausesAtTheScreenLengthAndActsOnEachAnswer) {
  struct Case {
    const char* answers;  // typed by the caller while the prompt waits
    uint8_t result;
    int last_line_shown;
    size_t prompts;
  };
  const Case cases[] = {
      {"N", term::kShowStopped, 23, 1},
      {"n", term::kShowStopped, 23, 1},
      {"Yn", term::kShowStopped, 46, 2},
      {"\rN", term::kShowStopped, 46, 2},
      {"x\x1b[AyN", term::kShowStopped, 46, 2},  // other keys and an arrow change nothing
      {"=", term::kShowDone, 60, 1},
      {"Y=", term::kShowDone, 60, 2},
  };
  for (const Case& c : cases) {
    auto t = door_for(Caller::ansi);
    Door& door = **t;
    ScreenDirs dirs(door);
    support::set_screen_length(door, 24);
    dirs.write(ScreenDirs::home, "LONG.ASC", numbered_lines(1, 60));
    t->link->arrive(c.answers, 1000);

    EXPECT_EQ(show_file(door, "LONG", "", true), c.result) << c.answers;
    const std::string& sent = t->link->sent;
    EXPECT_EQ(count_of(sent, kPromptShown), c.prompts) << c.answers;
    EXPECT_NE(sent.find(numbered_lines(c.last_line_shown, c.last_line_shown)), std::string::npos)
        << c.answers;
    EXPECT_EQ(sent.find(numbered_lines(c.last_line_shown + 1, c.last_line_shown + 1)),
              std::string::npos)
        << c.answers;
    // The prompt follows the 23rd line, and goes again without a trace.
    EXPECT_EQ(lines_before_prompt(sent), numbered_lines(1, 23)) << c.answers;
    const size_t after_prompt = sent.find(kPromptShown) + kPromptShown.size();
    const std::string erase = erase_of(kPromptShown);
    EXPECT_NE(sent.find(erase, after_prompt), std::string::npos) << c.answers;
    EXPECT_EQ(sent.find(erase + "\b \b", after_prompt), std::string::npos) << c.answers;
    EXPECT_TRUE(door.keys.remote_keys.empty());
    EXPECT_FALSE(door.display.display_running);
  }
}

TEST(ShowFile, TheFirstPageFillsTheLinesAboveThePromptRow) {
  auto t = door_for(Caller::ansi);
  Door& door = **t;
  ScreenDirs dirs(door);
  support::set_screen_length(door, 24);
  dirs.write(ScreenDirs::home, "LONG.ASC", numbered_lines(1, 40));
  t->link->arrive("N", 1000);
  ASSERT_EQ(show_file(door, "LONG", "", true), term::kShowStopped);
  EXPECT_EQ(support::shown_row(door.screen, 1), "L01");
  EXPECT_EQ(support::shown_row(door.screen, 23), "L23");
  EXPECT_EQ(support::shown_row(door.screen, 24).find("Continue"), std::string::npos);  // erased
}

TEST(ShowFile, CountsLinesByWhatTheBytesDoToTheCursor) {
  struct Case {
    const char* what;
    uint16_t screen_length;
    std::string content;
    std::string before_prompt;  // everything written before the first prompt
  };
  const std::string long_line = std::string(85, 'a') + "\r\n";
  const Case cases[] = {
      // An ANSI caller gets the form feed as the clear it stands for.
      {"a form feed restarts at line 0", 24, "\f" + numbered_lines(1, 30),
       "\x1b[2J\x1b[H" + numbered_lines(1, 24)},
      {"a line past column 80 counts twice", 4, long_line + numbered_lines(1, 5),
       long_line + numbered_lines(1, 1)},
      {"bell and backspace do not move to a new line", 3, "a\a\b\b\r\n" + numbered_lines(1, 4),
       "a\a\b\b\r\n" + numbered_lines(1, 1)},
      {"two lines", 2, numbered_lines(1, 4), numbered_lines(1, 1)},
      {"length 0 counts as 24", 0, numbered_lines(1, 30), numbered_lines(1, 23)},
      {"length 1 counts as 24", 1, numbered_lines(1, 30), numbered_lines(1, 23)},
  };
  for (const Case& c : cases) {
    auto t = door_for(Caller::ansi);
    Door& door = **t;
    ScreenDirs dirs(door);
    support::set_screen_length(door, c.screen_length);
    dirs.write(ScreenDirs::home, "PAGE.ASC", c.content);
    t->link->arrive("N", 1000);
    EXPECT_EQ(show_file(door, "PAGE", "", true), term::kShowStopped) << c.what;
    // What the pipeline makes of a form feed may come in front.
    const std::string lines = lines_before_prompt(t->link->sent);
    ASSERT_GE(lines.size(), c.before_prompt.size()) << c.what;
    EXPECT_EQ(lines.substr(lines.size() - c.before_prompt.size()), c.before_prompt) << c.what;
    EXPECT_EQ(lines.substr(0, lines.size() - c.before_prompt.size()).find('\n'), std::string::npos)
        << c.what;
  }
}

TEST(ShowFile, TheMorePromptsKeysAndTextComeFromTheLanguage) {
  struct Case {
    std::string prompt;  // prompt 68 of the .RAL file; empty: none open
    const char* keys;
    uint8_t result;
    int last_line;
    std::string shown;
  };
  const std::string long_text(90, 'w');
  const Case cases[] = {
      {"", "\r\r", term::kShowDone, 5, kPromptShown},
      {"JNA Weiter? [Ja/Nein/Alle]", "yjn", term::kShowStopped, 4, "Weiter? [Ja/Nein/Alle]"},
      {"jna Weiter?", "a", term::kShowDone, 5, "Weiter?"},
      {"ab", "\rB", term::kShowStopped, 4, ""},  // no text, no third key; Enter still continues
      {"YN= " + long_text, "yy", term::kShowDone, 5, long_text.substr(0, 76)},
  };
  for (const Case& c : cases) {
    auto t = door_for(Caller::ansi);
    Door& door = **t;
    ScreenDirs dirs(door);
    if (!c.prompt.empty()) {
      std::vector<support::RalPrompt> prompts(term::kMorePrompt, {0, "x"});
      prompts.back().text = c.prompt;
      support::write_file(dirs.path(ScreenDirs::home) / "TEST.RAL", support::ral_bytes(prompts));
      door.lang->hold_ral(door.fs
                              .open((dirs.path(ScreenDirs::home) / "TEST.RAL").string(),
                                    platform::Access::read, platform::Share::deny_write)
                              .file);
      door.lang->prompt_count = term::kMorePrompt;
    }
    support::set_screen_length(door, 3);
    dirs.write(ScreenDirs::home, "P.ASC", numbered_lines(1, 5));
    t->link->arrive(c.keys, 1000);

    EXPECT_EQ(show_file(door, "P", "", true), c.result) << c.prompt;
    const std::string& sent = t->link->sent;
    EXPECT_NE(sent.find(numbered_lines(c.last_line, c.last_line)), std::string::npos) << c.prompt;
    EXPECT_EQ(sent.find(numbered_lines(c.last_line + 1, c.last_line + 1)), std::string::npos)
        << c.prompt;
    if (c.shown.empty()) continue;
    EXPECT_EQ(lines_before_prompt(sent, c.shown), numbered_lines(1, 2)) << c.prompt;
    const size_t after_prompt = sent.find(c.shown) + c.shown.size();
    EXPECT_NE(sent.find(erase_of(c.shown), after_prompt), std::string::npos) << c.prompt;
    EXPECT_EQ(sent.find(erase_of(c.shown) + "\b \b", after_prompt), std::string::npos) << c.prompt;
  }
}

TEST(ShowFile, AnAbortKeyFromEitherKeyboardStopsTheOutputAtOnce) {
  struct Case {
    const char* what;
    std::string remote, local;
    uint8_t result;
    size_t shown;  // bytes of the file that reached the caller
  };
  const Case cases[] = {
      {"caller's S after two other keys", "xxS", "", 'S', 2},
      {"caller's s", "s", "", 's', 0},
      {"sysop's S", "", "S", 'S', 0},
      {"keys not in the set are lost", "xyz", "", term::kShowDone, 300},
      {"an extended key is not an abort", "\x1b[A", "", term::kShowDone, 300},
  };
  for (const Case& c : cases) {
    auto t = door_for(Caller::ansi);
    Door& door = **t;
    ScreenDirs dirs(door);
    dirs.write(ScreenDirs::home, "BIG.ANS", std::string(300, 'a'));
    t->link->arrive(c.remote);
    t->keyboard->type(c.local);
    EXPECT_EQ(show_file(door, "BIG", "sS", false), c.result) << c.what;
    EXPECT_EQ(t->link->sent, std::string(c.shown, 'a')) << c.what;
    EXPECT_EQ(t->link->purges, c.result == term::kShowDone ? 0 : 1) << c.what;
    EXPECT_TRUE(door.device.abort.keys.empty()) << c.what;
    EXPECT_FALSE(door.device.abort.aborted) << c.what;
    EXPECT_TRUE(door.keys.remote_keys.empty() && door.keys.local_keys.empty()) << c.what;
    EXPECT_FALSE(door.display.display_running) << c.what;
  }
}

TEST(ShowFile, WithoutAbortKeysTheFirstKeyTypedIsReturnedAndTheRestDropped) {
  auto t = door_for(Caller::ansi);
  Door& door = **t;
  ScreenDirs dirs(door);
  dirs.write(ScreenDirs::home, "MENU.ANS", std::string(300, 'm'));
  t->link->arrive("xyz");
  EXPECT_EQ(show_file(door, "MENU", "", false), 'x');
  EXPECT_EQ(t->link->sent, std::string(300, 'm'));
  EXPECT_TRUE(door.keys.remote_keys.empty());
  EXPECT_FALSE(door.dev.link->byte_waiting());
}

TEST(ShowFile, ASysopsCtrlAOrCtrlBIsNotTakenForNotFoundOrStopped) {
  for (char key : {'\x01', '\x02'}) {
    auto t = door_for(Caller::ansi);
    ScreenDirs dirs(**t);
    dirs.write(ScreenDirs::home, "MENU.ANS", "menu");
    t->keyboard->type(std::string(1, key));
    EXPECT_EQ(show_file(**t, "MENU", "", false), term::kShowDone) << int(key);
    EXPECT_TRUE((*t)->keys.local_keys.empty());
  }
}

// What a nested display saw, recorded by the hot key that starts it.
struct Inner {
  static inline std::string name;
  static inline uint8_t result = 99;
  static inline bool running_during = false, more_during = false;
  static void show(Door& door) {
    running_during = door.display.display_running;
    more_during = door.display.display_more;
    result = show_file(door, name, "", door.display.display_more);
  }
};

TEST(ShowFile, ADisplayInsideADisplayLeavesTheEndToTheOuterOne) {
  auto t = door_for(Caller::ansi);
  Door& door = **t;
  ScreenDirs dirs(door);
  support::set_screen_length(door, 50);
  dirs.write(ScreenDirs::home, "OUTER.ANS", std::string(128, 'o') + std::string(72, 'O'));
  dirs.write(ScreenDirs::home, "INNER.ANS", "inner");
  Inner::name = "INNER";
  door.hot->hot_key_table[45] = Inner::show;
  // The hot key runs in the poll after the outer display's first block.
  t->keyboard->type(support::bytes({0, 45}));
  t->link->arrive("k");

  EXPECT_EQ(show_file(door, "OUTER", "", true), 'k');
  EXPECT_TRUE(Inner::more_during);
  EXPECT_EQ(Inner::result, term::kShowDone);
  EXPECT_EQ(t->link->sent, std::string(128, 'o') + "inner" + std::string(72, 'O'));
  EXPECT_FALSE(door.display.display_running);
  EXPECT_EQ(t->link->purges, 1);  // only the outer display took the key
}

TEST(ShowFile, ANestedDisplayThatFindsNothingKeepsTheOuterOneRunning) {
  auto t = door_for(Caller::ansi);
  Door& door = **t;
  ScreenDirs dirs(door);
  dirs.write(ScreenDirs::home, "OUTER.ANS", std::string(200, 'o'));
  Inner::name = "NOTHERE";
  Inner::running_during = false;
  door.hot->hot_key_table[45] = Inner::show;
  t->keyboard->type(support::bytes({0, 45}));
  EXPECT_EQ(show_file(door, "OUTER", "sS", false), term::kShowDone);
  EXPECT_TRUE(Inner::running_during);
  EXPECT_EQ(Inner::result, term::kShowNotFound);
  EXPECT_EQ(t->link->sent, std::string(200, 'o'));
}

// Read whole for its end or in blocks after it, a file shows its text, and
// its SAUCE record never: at the sizes where the one read becomes two.
TEST(ShowFile, ShowsTheTextOnceAtEverySizeAroundTheEndItLooksAt) {
  const size_t record_and_ctrl_z = support::art_as_distributed("").size();
  for (const size_t size : {term::kSauceTailMost - 1, term::kSauceTailMost,
                            term::kSauceTailMost + 1, term::kSauceTailMost + 70000}) {
    for (const bool with_record : {false, true}) {
      const std::string body(with_record ? size - record_and_ctrl_z : size, 'x');
      const std::string file = with_record ? support::art_as_distributed(body) : body;
      ASSERT_EQ(file.size(), size);
      auto t = door_for(Caller::ansi);
      ScreenDirs dirs(**t);
      dirs.write(ScreenDirs::home, "BIG.ANS", file);
      EXPECT_EQ(show_file(**t, "BIG", "", false), term::kShowDone);
      EXPECT_EQ(t->link->sent, body) << size << (with_record ? " with a record" : "");
    }
  }
}

TEST(ShowFile, AReadErrorEndsTheProgramAndLeavesNoDisplayBehind) {
  // The kernel refuses to read this file's first bytes.
  const std::string unreadable = "/proc/self/mem";
  {
    auto t = door_for(Caller::ansi);
    try {
      show_file(**t, unreadable, "sS", true);
      ADD_FAILURE() << "no run-time error";
    } catch (const platform::RunTimeError& e) {
      EXPECT_EQ(e.number, 100);
    }
    EXPECT_FALSE((*t)->display.display_running);
    EXPECT_TRUE((*t)->device.abort.keys.empty());
  }
  {
    // Part-way through an outer display, from a file named inside it.
    auto t = door_for(Caller::ansi);
    Door& door = **t;
    ScreenDirs dirs(door);
    dirs.write(ScreenDirs::home, "OUTER.ANS", std::string(300, 'o'));
    Inner::name = unreadable;
    door.hot->hot_key_table[45] = Inner::show;
    t->keyboard->type(support::bytes({0, 45}));
    EXPECT_THROW(show_file(door, "OUTER", "", false), platform::RunTimeError);
    EXPECT_EQ(t->link->sent, std::string(128, 'o'));
    EXPECT_FALSE(door.display.display_running);
    t->link->sent.clear();
    term::door_write(door, "bye");
    EXPECT_EQ(t->link->sent, "bye");
  }
}

}  // namespace FILE_LOCAL
}  // namespace

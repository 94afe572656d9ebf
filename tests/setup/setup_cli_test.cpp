// The built tavisel-setup, run as the sysop runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/door_files.h"
#include "support/process.h"
#include "support/setup_fixtures.h"

#ifdef TAVISEL_SETUP_BINARY

namespace {
namespace FILE_LOCAL {

namespace fx = support::setup_fixtures;

support::RunResult setup_tool(const std::vector<std::string>& args, const std::string& cwd = "",
                              std::map<std::string, std::string> env = {}) {
  support::ProcessOptions options;
  options.argv = {TAVISEL_SETUP_BINARY};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env = std::move(env);
  options.cwd = cwd;
  return support::run_process(options);
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const char* kDescription = R"([[menu]]
name = "MAIN"
screen_file = "MAIN"
escape_key = "Q"
bar_foreground = "yellow"
bar_background = "red"
entry_foreground = "light cyan"
animated = true
entries = [
  { key = "F", column = 5, row = 3, label = "╔ |15Files ╗" },
  { key = "G", column = 5, row = 4, label = "Games" },
]

[menu.animation]
style = "pulse"
foreground = "white"
background = "blue"

[[jump]]
menu = "FILES"
description = "Files"
security = 5
)";

TEST(SetupCli, HelpOnEverySubcommand) {
  support::RunResult top = setup_tool({"--help"});
  EXPECT_EQ(top.exit_code, 0);
  for (const char* sub : {"compile", "decompile", "check", "inspect"}) {
    EXPECT_NE(top.out.find(sub), std::string::npos) << top.out;
    support::RunResult r = setup_tool({sub, "--help"});
    EXPECT_EQ(r.exit_code, 0) << sub;
    EXPECT_NE(r.out.find("Usage"), std::string::npos) << sub << ": " << r.out;
  }
  EXPECT_NE(setup_tool({"check", "--help"}).out.find("--ra"), std::string::npos);
  EXPECT_EQ(setup_tool({"--version"}).out, "tavisel-setup 3.60\n");
  EXPECT_EQ(setup_tool({}).exit_code, 2);
  EXPECT_EQ(setup_tool({"frobnicate"}).exit_code, 2);
}

TEST(SetupCli, CompileDecompileCompileGivesTheSameFiles) {
  support::door_files::Dir work, first, second;
  work.write("door.toml", kDescription);
  support::RunResult c1 = setup_tool({"compile", "door.toml", "-o", first.path()}, work.path());
  ASSERT_EQ(c1.exit_code, 0) << c1.err;
  EXPECT_NE(c1.out.find("TAVISEL.DAT"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(first.path() + "menus.dat"));
  EXPECT_FALSE(std::filesystem::exists(first.path() + "POPQUIZ.DAT"));  // no questions, no file

  support::RunResult d1 = setup_tool({"decompile", first.path(), "-o", work.path() + "again.toml"});
  ASSERT_EQ(d1.exit_code, 0) << d1.err;
  support::RunResult c2 = setup_tool({"compile", work.path() + "again.toml", "-o", second.path()});
  ASSERT_EQ(c2.exit_code, 0) << c2.err;
  for (const char* f : {"TAVISEL.DAT", "ANIMATE.DAT", "menus.dat"})
    EXPECT_EQ(read_all(second.path() + f), read_all(first.path() + f)) << f;
  support::RunResult d2 = setup_tool({"decompile", second.path()});
  EXPECT_EQ(d2.out, read_all(work.path() + "again.toml"));
  EXPECT_NE(d2.out.find("label = \"╔ |15Files ╗\""), std::string::npos) << d2.out;
}

TEST(SetupCli, CompileWarnsAndStillWrites) {
  support::door_files::Dir work;
  work.write("door.toml",
             std::string(kDescription) +
                 "[[quiz]]\nquestion = \"Q\"\nanswers = [\"1\", \"2\", \"3\", \"4\"]\n");
  support::RunResult r = setup_tool({"compile", "door.toml"}, work.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.err.find("warning: POPQUIZ.DAT: question 1: right_answer is 0"), std::string::npos)
      << r.err;
  EXPECT_TRUE(std::filesystem::exists(work.path() + "POPQUIZ.DAT"));
}

// A description without menus (a quiz alone, an empty file) leaves the
// door's menus as they were, and says so.
TEST(SetupCli, ADescriptionWithoutMenusKeepsTheMenus) {
  support::door_files::Dir work;
  work.write("door.toml", kDescription);
  ASSERT_EQ(setup_tool({"compile", "door.toml"}, work.path()).exit_code, 0);
  const std::string menus = read_all(work.path() + "TAVISEL.DAT");
  ASSERT_FALSE(menus.empty());
  work.write("quiz.toml",
             "[[quiz]]\nquestion = \"Q\"\nanswers = [\"1\", \"2\", \"3\", \"4\"]\n"
             "right_answer = 2\n");
  work.write("empty.toml", "");
  for (const char* description : {"quiz.toml", "empty.toml"}) {
    support::RunResult r = setup_tool({"compile", description}, work.path());
    EXPECT_EQ(r.exit_code, 0) << description << ": " << r.err;
    EXPECT_NE(r.err.find("warning: the description has no [[menu]]"), std::string::npos)
        << description << ": " << r.err;
    EXPECT_NE(r.err.find("TAVISEL.DAT was left as it was"), std::string::npos) << r.err;
    EXPECT_EQ(read_all(work.path() + "TAVISEL.DAT"), menus) << description;
  }
  EXPECT_TRUE(std::filesystem::exists(work.path() + "POPQUIZ.DAT"));

  support::door_files::Dir fresh;
  fresh.write("quiz.toml", read_all(work.path() + "quiz.toml"));
  ASSERT_EQ(setup_tool({"compile", "quiz.toml"}, fresh.path()).exit_code, 0);
  EXPECT_FALSE(std::filesystem::exists(fresh.path() + "TAVISEL.DAT"));
  EXPECT_TRUE(std::filesystem::exists(fresh.path() + "POPQUIZ.DAT"));
}

TEST(SetupCli, BadDescriptionWritesNothing) {
  support::door_files::Dir work;
  work.write("bad.toml", "[[menu]]\nname = \"MAIN\"\nbar_foreground = \"purple\"\n");
  support::RunResult r = setup_tool({"compile", "bad.toml"}, work.path());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("bad.toml:3: menu 1 (MAIN): bar_foreground: unknown colour \"purple\""),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(work.path() + "TAVISEL.DAT"));
  EXPECT_EQ(setup_tool({"compile", "missing.toml"}, work.path()).exit_code, 2);
  EXPECT_EQ(setup_tool({"decompile", work.path()}).exit_code, 2);  // no data files
}

TEST(SetupCli, CheckExitCodeTellsWhetherAnythingIsWrong) {
  support::door_files::Dir door, ra;
  door.write("door.toml", kDescription);
  ASSERT_EQ(setup_tool({"compile", "door.toml"}, door.path()).exit_code, 0);
  support::RunResult broken = setup_tool({"check", door.path()});
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_NE(broken.out.find("screen file \"MAIN\" cannot be found"), std::string::npos)
      << broken.out;
  EXPECT_NE(broken.out.find("1 problem found."), std::string::npos);

  door.write("MAIN.ANS", "ansi");
  door.write("MAIN.ASC", "text");
  support::RunResult good = setup_tool({"check", door.path()});
  EXPECT_EQ(good.exit_code, 0) << good.out;
  EXPECT_NE(good.out.find("No problems found."), std::string::npos);

  // RA's menus through CONFIG.RA and the drive map the door uses.
  std::filesystem::create_directories(ra.path() + "MENUS");
  ra.write("CONFIG.RA", fx::config_ra_bytes("C:\\MENUS\\", ""));
  ra.write("MENUS/MAIN.MNU", fx::ra_menu_record_bytes({}) +
                                 fx::ra_menu_record_bytes({1, "", "F", "X"}) +
                                 fx::ra_menu_record_bytes({1, "", "G", "X"}));
  support::RunResult with_ra = setup_tool({"check", door.path(), "--ra", ra.path()}, "",
                                          {{"TAVISEL_DRIVES", "C=" + ra.path()}});
  EXPECT_EQ(with_ra.exit_code, 1);
  EXPECT_NE(with_ra.out.find("escape key Q: neither MAIN.MNU nor GLOBALRA.MNU"), std::string::npos)
      << with_ra.out;
  EXPECT_NE(with_ra.out.find("RA has no menu file C:\\MENUS\\FILES.MNU"), std::string::npos);
  EXPECT_EQ(setup_tool({"check", door.path()}, "", {{"TAVISEL_DRIVES", "nonsense"}}).exit_code, 2);
}

// A door program named with --door and not there is named as missing; the
// commands the tool prints are the tool as it was started.
TEST(SetupCli, PlayNamesTheMissingDoorAndPrintsItselfAsStarted) {
  support::door_files::Dir tmp;
  support::RunResult demo = setup_tool({"demo", "bbs"}, tmp.path());
  ASSERT_EQ(demo.exit_code, 0);
  EXPECT_NE(demo.out.find("Run it:  " TAVISEL_SETUP_BINARY " play " + tmp.path() + "bbs/\n"),
            std::string::npos)
      << demo.out;
  for (const char* door : {"/nonexistent", "bbs"}) {
    SCOPED_TRACE(door);
    support::RunResult r = setup_tool({"play", "bbs", "--door", door}, tmp.path());
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(std::string("the door program ") + door +
                         (door[0] == '/' ? " does not exist" : " is not an executable file")),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("name it with --door"), std::string::npos) << r.err;
  }
}

// --as shows any file as the kind it names, with a warning when the file is
// unlikely to be one.
TEST(SetupCli, InspectAsAnotherKindWarns) {
  support::door_files::Dir dir;
  dir.write("EXITINFO.BBS", std::string(2363, '\0'));
  dir.write("MAIN.MNU", fx::ra_menu_record_bytes({}) + fx::ra_menu_record_bytes({1, "", "F", "X"}));
  dir.write("MENU.BIN", fx::ra_menu_record_bytes({}));
  dir.write("TAVISEL.DAT", std::string(2851, '\0'));
  struct Case {
    const char* file;
    const char* as;
    const char* warning;  // empty: none
  } cases[] = {
      {"EXITINFO.BBS", "mnu", "warning: EXITINFO.BBS is by its name EXITINFO.BBS; shown as a menu"},
      {"TAVISEL.DAT", "mnu",
       "warning: TAVISEL.DAT is 2851 bytes, not a whole number of 464-byte records: it may not "
       "be a menu file; shown as one, as --as asks"},
      {"TAVISEL.DAT", "exitinfo", "not the 2363 of EXITINFO.BBS"},
      {"MAIN.MNU", "useron", "MAIN.MNU is by its name a menu file; shown as USERON.BBS"},
      {"MAIN.MNU", "mnu", ""},
      {"MENU.BIN", "mnu", ""},
      {"EXITINFO.BBS", "exitinfo", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " --as " + c.as);
    support::RunResult r = setup_tool({"inspect", c.file, "--as", c.as}, dir.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(r.out.empty());
    if (*c.warning)
      EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    else
      EXPECT_EQ(r.err, "");
  }
}

// check --ra RA/ as the README shows it, with TAVISEL_DRIVES unset: the drive
// of RA's paths comes from where RA/ is (CONFIG.RA names it C:\\RA\\), and a
// check that cannot be made is never "No problems found".
TEST(SetupCli, CheckAndPreviewWorkOutTheDriveOfRasPaths) {
  support::door_files::Dir tmp;
  const std::string cwd = tmp.path();
  ASSERT_EQ(setup_tool({"demo", "bbs"}, cwd).exit_code, 0);
  const std::string bbs = cwd + "bbs/";
  std::filesystem::remove(bbs + "RA/MENUS/SYSOP.MNU");
  std::filesystem::remove(bbs + "DOOR/FILES.ANS");
  std::filesystem::remove(bbs + "DOOR/FILES.ASC");

  support::RunResult r = setup_tool({"check", "bbs/DOOR/", "--ra", "bbs/RA/"}, cwd);
  EXPECT_EQ(r.exit_code, 1);
  for (const char* problem :
       {"menu \"FILES\" (record 2): screen file \"FILES\" cannot be found",
        "TAVISEL.DAT: menu \"SYSOP\" (record 5): RA has no menu file C:\\RA\\MENUS\\SYSOP.MNU",
        "menus.dat: record 5 (menu \"SYSOP\"): RA has no menu file", "3 problems found."})
    EXPECT_NE(r.out.find(problem), std::string::npos) << problem << "\n" << r.out;
  EXPECT_NE(r.out.find("drive C: is taken to be " + cwd + "bbs"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(--drives to say otherwise)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("not mapped"), std::string::npos) << r.out;

  // A screen in RA's text directory only.
  std::filesystem::rename(bbs + "DOOR/MAIN.ANS", bbs + "RA/TXT/MAIN.ANS");
  std::filesystem::rename(bbs + "DOOR/MAIN.ASC", bbs + "RA/TXT/MAIN.ASC");
  support::RunResult shown = setup_tool({"preview", "MAIN", "bbs/DOOR", "--ra", "bbs/RA"}, cwd);
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(shown.err.find("not found"), std::string::npos) << shown.err;

  // RA's directory under another name: its drive cannot be worked out.
  std::filesystem::rename(bbs + "RA", bbs + "RAFILES");
  ASSERT_EQ(setup_tool({"demo", "fresh"}, cwd).exit_code, 0);
  std::filesystem::rename(cwd + "fresh/RA", cwd + "fresh/BBSRA");
  r = setup_tool({"check", "fresh/DOOR", "--ra", "fresh/BBSRA"}, cwd);
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_EQ(r.out.find("No problems found."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("drive C: of RA's paths is not known"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("No problems found in what could be checked; "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("checks could not be made"), std::string::npos) << r.out;
  // Said explicitly, relative to the current directory.
  std::filesystem::rename(cwd + "fresh/BBSRA", cwd + "fresh/RA");
  r = setup_tool({"check", "fresh/DOOR", "--ra", "fresh/RA", "--drives", "C=fresh"}, cwd);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("No problems found."), std::string::npos) << r.out;
  // A drive mapped to no directory is a problem of the map, named by where it came from.
  std::ofstream(cwd + "afile") << "x";
  const struct {
    std::string drives, env, problem;
  } maps[] = {
      {"C=fresh,D=gone", "",
       "--drives: drive D: is mapped to " + cwd + "gone, which does not exist"},
      {"C=fresh,E=afile", "", "--drives: drive E: is mapped to " + cwd + "afile, which is not a"},
      {"", "C=" + cwd + "fresh,D=/nonexistent",
       "TAVISEL_DRIVES: drive D: is mapped to /nonexistent, which does not exist"},
  };
  for (const auto& m : maps) {
    std::vector<std::string> args = {"check", "fresh/DOOR", "--ra", "fresh/RA"};
    if (!m.drives.empty()) args.insert(args.end(), {"--drives", m.drives});
    std::map<std::string, std::string> env;
    if (!m.env.empty()) env["TAVISEL_DRIVES"] = m.env;
    r = setup_tool(args, cwd, env);
    EXPECT_EQ(r.exit_code, 1) << m.problem;
    EXPECT_NE(r.out.find(m.problem), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 problem found."), std::string::npos) << r.out;
  }
  // A malformed map names its source once.
  r = setup_tool({"check", "fresh/DOOR", "--ra", "fresh/RA"}, cwd, {{"TAVISEL_DRIVES", "C:x"}});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err,
            "tavisel-setup: TAVISEL_DRIVES: \"C:x\" is not of the form X=DIR (a drive "
            "letter and a host directory, for example C=/srv/bbs/c)\n");
}

// What the tool says when it cannot do what it was asked: one message that
// names the file and the reason, in the tool's own words.
TEST(SetupCli, AnUnknownSubcommandIsNamed) {
  support::RunResult r = setup_tool({"comple", "door.toml"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("tavisel-setup: there is no subcommand \"comple\"; the subcommands are "
                       "compile, decompile, check, inspect, demo, preview, play, console"),
            std::string::npos)
      << r.err;
}

TEST(SetupCli, MessagesSayWhatAndWhy) {
  support::door_files::Dir work;
  std::filesystem::create_directories(work.path() + "adir");
  std::filesystem::create_directories(work.path() + "full");
  work.write("full/something", "x");
  work.write("open.toml",
             "[[menu]]\nname = \"MAIN\nscreen_file = \"MAIN\"\n\n[[menu]]\nname = \"B\"\n");
  work.write("long.toml", "[[menu]]\nname = \"\"\"MAIN\n\n\n[[menu]]\n");
  work.write(
      "row.toml",
      std::string(kDescription).replace(std::string(kDescription).find("row = 4"), 7, "row = 26"));
  ASSERT_EQ(setup_tool({"compile", "open.toml", "-o", "door"}, work.path()).exit_code, 2);
  std::filesystem::create_directories(work.path() + "door");
  work.write("door.toml", kDescription);
  ASSERT_EQ(setup_tool({"compile", "door.toml", "-o", "door"}, work.path()).exit_code, 0);
  struct Case {
    std::vector<std::string> args;
    std::string expected;  // the whole of standard error, or a part of it
    bool whole;
  } cases[] = {
      {{"compile", "adir"}, "tavisel-setup: cannot read adir: it is a directory\n", true},
      {{"compile", "missing.toml"},
       "tavisel-setup: cannot read missing.toml: no such file or directory\n",
       true},
      {{"compile", "open.toml"},
       "open.toml:2: a string opened on this line is never closed (a missing closing quote?)\n"
       "tavisel-setup: nothing written\n",
       true},
      {{"compile", "long.toml"},
       "long.toml:2: a string opened on this line is never closed",
       false},
      {{"compile", "row.toml", "-o", "rows"},
       "row.toml:11: error: TAVISEL.DAT: menu \"MAIN\" (record 1), entry 2 (key G): row 26 is "
       "off the screen (1-25)\ntavisel-setup: nothing written\n",
       false},
      {{"inspect", "nothing.mnu"},
       "tavisel-setup: cannot read nothing.mnu: no such file or directory\n",
       true},
      {{"decompile", "door", "-o", "nodir/door.toml"},
       "tavisel-setup: cannot write nodir/door.toml: no such file or directory\n",
       true},
      {{"compile", "door.toml", "-o", ""},
       "tavisel-setup: -o names no directory (an empty name): give the directory to write the "
       "data files to, or leave -o out for the current directory\n",
       true},
      {{"decompile", "door", "-o", ""},
       "tavisel-setup: -o names no file (an empty name): give the file to write the description "
       "to, or leave -o out for standard output\n",
       true},
      {{"demo", "/proc/foo"}, "tavisel-setup: cannot create /proc/foo: ", false},
      {{"demo", ""},
       "tavisel-setup: a directory must be named: the demo's tree is written there\n",
       true},
      {{"play", "full", "--serve", "abc"},
       "the port must be a number from 0 to 65535, not abc",
       false},
      {{"demo", "full"},
       "tavisel-setup: full is not empty; the demo would write over its RA tree (--force writes it "
       "anyway)\n",
       true},
      {{"preview", "NOSUCH", "door"},
       "tavisel-setup: TAVISEL.DAT has no menu NOSUCH (the door says \"Menu NOSUCH isnt set up in "
       "Tavisel.DAT! please run tavicfg.exe first\"): add it to the description and write it with "
       "tavisel-setup compile\n",
       true},
      {{"preview", "MAIN", "adir"},
       "tavisel-setup: there is no TAVISEL.DAT in adir: write it with tavisel-setup compile",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    support::RunResult r = setup_tool(c.args, work.path());
    EXPECT_EQ(r.exit_code, 2);
    if (c.whole)
      EXPECT_EQ(r.err, c.expected);
    else
      EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  }
  const std::string proc = setup_tool({"demo", "/proc/foo"}).err;
  EXPECT_EQ(std::count(proc.begin(), proc.end(), '\n'), 1) << proc;  // one message, not one a file
  EXPECT_FALSE(std::filesystem::exists(work.path() + "rows/TAVISEL.DAT"));
  EXPECT_NE(
      setup_tool({"check", "adir"}, work.path()).out.find("write it with tavisel-setup compile"),
      std::string::npos);

  // What is asked for is done: a new output directory is made, and --force
  // writes the demo over a tree.
  EXPECT_EQ(setup_tool({"compile", "door.toml", "-o", "new/sub"}, work.path()).exit_code, 0);
  EXPECT_TRUE(std::filesystem::exists(work.path() + "new/sub/TAVISEL.DAT"));
  EXPECT_EQ(setup_tool({"demo", "full", "--force"}, work.path()).exit_code, 0);
  EXPECT_TRUE(std::filesystem::exists(work.path() + "full/RA/CONFIG.RA"));
}

// A data file the tool may not read is named with the reason.
TEST(SetupCli, AnUnreadableDataFileIsNamedWithTheReason) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  support::door_files::Dir work;
  work.write("door.toml", kDescription);
  ASSERT_EQ(setup_tool({"compile", "door.toml", "-o", "door"}, work.path()).exit_code, 0);
  const std::string dat = work.path() + "door/TAVISEL.DAT";
  std::filesystem::permissions(dat, std::filesystem::perms::none);
  support::RunResult decompiled = setup_tool({"decompile", work.path() + "door"});
  EXPECT_EQ(decompiled.exit_code, 2);
  EXPECT_NE(decompiled.err.find("cannot read " + dat + ": permission denied"), std::string::npos)
      << decompiled.err;
  support::RunResult checked = setup_tool({"check", work.path() + "door"});
  EXPECT_NE(checked.out.find("cannot be read (" + dat + "): permission denied"), std::string::npos)
      << checked.out;
}

// A FIFO or a directory where a data file should be is a file that cannot be
// read, never a missing one: decompile fails instead of leaving its menus out,
// check names the reason, and neither waits on the FIFO.
TEST(SetupCli, ADataFileThatIsNoRegularFileIsNamedNotTakenForMissing) {
  struct Case {
    const char* name;
    bool fifo;
    const char* reason;
  } cases[] = {
      {"TAVISEL.DAT", true, "it is not a regular file"},
      {"TAVISEL.DAT", false, "it is a directory"},
      {"ANIMATE.DAT", true, "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.reason);
    support::door_files::Dir work;
    work.write("door.toml", kDescription);
    ASSERT_EQ(setup_tool({"compile", "door.toml", "-o", "door"}, work.path()).exit_code, 0);
    const std::string file = work.path() + "door/" + c.name;
    std::filesystem::remove(file);
    if (c.fifo)
      ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    else
      std::filesystem::create_directory(file);
    support::RunResult decompiled = setup_tool({"decompile", work.path() + "door"});
    EXPECT_EQ(decompiled.exit_code, 2);
    EXPECT_NE(decompiled.err.find("cannot read " + file + ": " + c.reason), std::string::npos)
        << decompiled.err;
    support::RunResult checked = setup_tool({"check", work.path() + "door"});
    EXPECT_EQ(checked.exit_code, 1);
    EXPECT_NE(checked.out.find("cannot be read (" + file + "): " + c.reason), std::string::npos)
        << checked.out;
    EXPECT_EQ(checked.out.find("is missing"), std::string::npos) << checked.out;
  }
}

TEST(SetupCli, InspectAHandOffFile) {
  support::door_files::Dir dir;
  dir.write("TTMP07.MNU", fx::ra_menu_record_bytes({0, "Main", "", ""}) +
                              fx::ra_menu_record_bytes({1, ";", "\x01", "MAIN", true}));
  support::RunResult r = setup_tool({"inspect", dir.path() + "TTMP07.MNU"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("hot key                ^A (runs at once)"), std::string::npos) << r.out;
  dir.write("odd.bin", "");
  EXPECT_EQ(setup_tool({"inspect", dir.path() + "odd.bin"}).exit_code, 2);
  EXPECT_EQ(setup_tool({"inspect", dir.path() + "odd.bin", "--as", "useron"}).exit_code, 0);
}

// inspect reads no more than the kind of file can hold, and only a regular
// file: a device that never ends, a FIFO nobody writes to and a file too
// long to be the kind are each refused at once with the reason.
TEST(SetupCli, InspectRefusesWhatNoRaFileCanBe) {
  support::door_files::Dir dir;
  const std::string fifo = dir.path() + "USERON.BBS";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  dir.write("long.bbs", std::string(256 * 214 + 1, '\0'));
  dir.write("full.bbs", std::string(256 * 214, '\0'));
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"inspect", "/dev/zero", "--as", "exitinfo"}, "it is not a regular file"},
      {{"inspect", fifo}, "it is not a regular file"},
      {{"inspect", dir.path() + "long.bbs", "--as", "useron"}, "it is larger than such a file"},
      {{"compile", "/dev/zero"}, "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    support::RunResult r = setup_tool(c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("cannot read " + c.args[1] + ": " + c.reason), std::string::npos) << r.err;
  }
  support::RunResult full = setup_tool({"inspect", dir.path() + "full.bbs", "--as", "useron"});
  EXPECT_EQ(full.exit_code, 0) << full.err;
  EXPECT_NE(full.out.find("USERON.BBS: 256 records"), std::string::npos) << full.out;
}

// Bad input ends in a report, never a hang or a crash: a screen that waits
// for a key is previewed at once, and a menu name that starts with NUL is a
// problem of its record, not a path to read.
TEST(SetupCli, BadInputIsReportedNotHungOnOrCrashedOn) {
  support::door_files::Dir door, ra;
  support::door_files::MenuFields menu;
  menu.menu_name = "MAIN";
  menu.screen_file = "MAIN";
  menu.slots = {{'A', 10, 5, "Alpha"}};
  door.write("TAVISEL.DAT", support::door_files::menu_record_bytes(menu));
  door.write("MAIN.ANS",
             "before\x01"
             "after\r\n");
  support::RunResult shown = setup_tool({"preview", "--plain", "MAIN", door.path()});
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_NE(shown.out.find("beforeafter"), std::string::npos) << shown.out;

  menu.menu_name = std::string("\0AIN", 4);
  door.write("TAVISEL.DAT", support::door_files::menu_record_bytes(menu));
  std::filesystem::create_directories(ra.path() + "MENUS");
  ra.write("CONFIG.RA", fx::config_ra_bytes("C:\\MENUS\\", ""));
  ra.write("MENUS/MAIN.MNU", fx::ra_menu_record_bytes({}));
  support::RunResult checked = setup_tool({"check", door.path(), "--ra", ra.path()}, "",
                                          {{"TAVISEL_DRIVES", "C=" + ra.path()}});
  EXPECT_EQ(checked.exit_code, 1) << checked.err;
  EXPECT_NE(checked.out.find("menu \"^@AIN\" (record 1): menu name has a control character"),
            std::string::npos)
      << checked.out;
}

}  // namespace FILE_LOCAL
}  // namespace

#endif

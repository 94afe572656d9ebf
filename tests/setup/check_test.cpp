/*
 * Tests a checker that reads the door's data files and says what would go wrong with them. Cases
 * about wrong records run in memory: a description in TOML is parsed and its records go through
 * check_records with no directory involved. Cases about files first put real data files into a
 * directory, by compiling a description or by writing raw bytes, and then run check_door over it,
 * some with RA's directory and a drive map beside it. Findings are compared as text, either by a
 * part of their wording or as the whole joined report, where an empty string means that nothing
 * was found.
 */
#include "check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "description.h"
#include "support/door_files.h"
#include "support/language_files.h"
#include "support/sauce_art.h"
#include "support/setup_fixtures.h"

namespace {
namespace FILE_LOCAL {

namespace fx = support::setup_fixtures;

const char* kTwoEntries =
    "{ key = \"F\", column = 10, row = 5, label = \"Files\" },"
    "{ key = \"M\", column = 10, row = 6, label = \"Mail\" }";

// A menu with nothing wrong; cases add keys to it or replace its entries.
std::string menu(const std::string& more = "", const std::string& entries = kTwoEntries,
                 const std::string& screen_file = "MAIN") {
  // The extra keys go in before entries, so they have to end their own line. A table header passed
  // here would take the entries into that table, so cases add [menu.animation], [[jump]] and
  // [[quiz]] after the returned text; there [menu.animation] belongs to the last [[menu]] above
  // it.
  return "[[menu]]\nname = \"MAIN\"\nscreen_file = \"" + screen_file +
         "\"\nbar_foreground = \"white\"\nbar_background = \"blue\"\n"
         "entry_foreground = \"light grey\"\n" +
         more + "entries = [" + entries + "]\n";
}

// Gives 33 identical questions, as many as can be asked: one more brings the finding about
// questions 34 to 34. Since they are alike, a case that replaces the first match of some text
// changes question 1 and leaves the other 32 valid.
std::string thirty_three_questions() {
  std::string out;
  for (int i = 0; i < 33; ++i)
    out += "[[quiz]]\nquestion = \"Q\"\nanswers = [\"a\",\"b\",\"c\",\"d\"]\nright_answer = 1\n";
  return out;
}

// Runs a description through the parser and the record checks without a directory. The parse
// result is tested with EXPECT, not ASSERT, because a fatal assertion needs a void function to
// return from; a description that fails to parse is reported as a failure and its data still goes
// through the checks.
std::vector<std::string> findings_of(const std::string& text) {
  setup::ParseResult parsed = setup::parse_description(text, "case.toml");
  EXPECT_TRUE(parsed.ok()) << (parsed.errors.empty() ? "" : parsed.errors[0]);
  std::vector<std::string> out;
  for (const setup::Finding& f :
       setup::check_records(parsed.data, setup::files_written_for(parsed.data)))
    out.push_back(f.text());
  return out;
}

// The list of expected texts sets both the number and the order of the findings: an empty list
// demands a silent check, and one finding too many fails the case as surely as one too few.
struct BrokenCase {
  const char* name;
  std::string text;
  std::vector<std::string> expected;  // one part of each finding, in order
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenConfiguration : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenConfiguration, GivesTheExpectedMessages) {
  std::vector<std::string> found = findings_of(GetParam().text);
  std::string all;
  for (const std::string& f : found) all += "\n  " + f;
  // The counts must agree before the loop, which indexes both lists with the same i; stopping here
  // keeps it in range. The joined list is printed so that an unexpected finding can be read from
  // the failure.
  ASSERT_EQ(found.size(), GetParam().expected.size()) << all;
  for (size_t i = 0; i < found.size(); ++i)
    EXPECT_NE(found[i].find(GetParam().expected[i]), std::string::npos) << all;
}

// The label Files covers columns 10 to 14 on row 5, which is why Games at column 12 of the same
// row overlaps it, while Fun on row 6 does not.
const std::string kEntry = "{ key = \"F\", column = 10, row = 5, label = \"Files\" }";

// Many cases sit just past a limit. The label |12Files!! at column 75 has seven visible
// characters, since the colour code takes no room, and so ends at 75 + 7 - 1 = 81. A bar
// foreground of 20 is 16 + 4, hence colour 4 with blinking, and a background of 9 keeps its low
// three bits, hence 1. Scrolling text to column 80 is reported on rows 25 and 23 but not on 24,
// and not on row 25 when it ends at 79.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenConfiguration,
    testing::Values(
        BrokenCase{"NothingWrong", menu() + thirty_three_questions(), {}},
        BrokenCase{
            "LowerCaseName",
            "[[menu]]\nname = \"main\"\nscreen_file = \"M\"\nbar_foreground = 15\nentry_foreground "
            "= 7\n"
            "entries = [" +
                kEntry + "]\n",
            {"TAVISEL.DAT: menu \"main\" (record 1): menu name \"main\" is not in upper case: "
             "the door looks for \"MAIN\" and never finds this record"}},
        BrokenCase{"SameNameTwice",
                   menu() + menu(),
                   {"menu \"MAIN\" (record 2): has the same name as record 1: only the first"}},
        BrokenCase{
            "NoScreenFile",
            "[[menu]]\nname = \"M\"\nbar_foreground = 15\nentry_foreground = 7\nentries = [" +
                kEntry + "]\n",
            {"has no screen file"}},
        BrokenCase{"LabelOver60",
                   menu("", "{ key = \"F\", column = 1, row = 5, label = \"" +
                                std::string(70, 'x') + "\" }"),
                   {"entry 1 (key F): label is 70 characters: the door draws only the first 60"}},
        BrokenCase{"ColumnOffTheScreen",
                   menu("", "{ key = \"F\", column = 81, row = 5, label = \"x\" }"),
                   {"entry 1 (key F): column 81 is off the screen (1-80)"}},
        BrokenCase{"NegativeColumn",
                   menu("", "{ key = \"F\", column = -2, row = 5, label = \"x\" }"),
                   {"column -2 is off the screen"}},
        BrokenCase{"RowOffTheScreen",
                   menu("", "{ key = \"F\", column = 1, row = 26, label = \"x\" }"),
                   {"entry 1 (key F): row 26 is off the screen (1-25)"}},
        BrokenCase{"LabelPastColumn80",
                   menu("", "{ key = \"F\", column = 75, row = 5, label = \"|12Files!!\" }"),
                   {"label runs past column 80 (it would end at column 81)"}},
        BrokenCase{"SameHotKeyAnyCase",
                   menu("", kEntry + ", { key = \"f\", column = 10, row = 6, label = \"Fun\" }"),
                   {"entry 2 (key f): has the same hot key as entry 1 (hot keys are case-blind)"}},
        BrokenCase{"OverlappingLabels",
                   menu("", kEntry + ", { key = \"G\", column = 12, row = 5, label = \"Games\" }"),
                   {"entry 2 (key G): overlaps entry 1 (key F) on row 5"}},
        BrokenCase{"MalformedPipeCodes",
                   menu("", "{ key = \"F\", column = 1, row = 5, label = \"|xyFiles|1\" }"),
                   {"\"|xy\" in the label is not a colour code",
                    "label ends in a \"|\" without two digits after it"}},
        BrokenCase{
            "EmptyLabel", menu("", "{ key = \"F\", column = 1, row = 5 }"), {"has an empty label"}},
        BrokenCase{"NoVisibleEntry",
                   menu("", "{ key = \"F\", column = 0, row = 5, label = \"x\" }"),
                   {"no entry is visible"}},
        BrokenCase{"NoEntries", menu("", ""), {"has no entries"}},
        BrokenCase{"KeysTheLoopTakes",
                   menu("", kEntry + ", { key = \"\\r\", column = 0, row = 0 }, { key = "
                                     "\"\\u001B\", column = 0, row = 0 },"
                                     "{ key = \"\\u0004\", column = 0, row = 0 }, { key = \"[\", "
                                     "column = 0, row = 0 }"),
                   {"the key is Enter", "the key is Esc", "Ctrl-D opens the music menu",
                    "the key is \"[\""}},
        BrokenCase{"TabWithAJumpMenu",
                   menu("", kEntry + ", { key = \"\\t\", column = 0, row = 0 }") +
                       "[[jump]]\nmenu = \"FILES\"\ndescription = \"Files\"\n",
                   {"entry 2 (key Tab): Tab opens the jump menu"}},
        BrokenCase{"TabWithoutAJumpMenu",
                   menu("", kEntry + ", { key = \"\\t\", column = 0, row = 0 }"),
                   {}},
        BrokenCase{
            "ColoursOutOfRange",
            "[[menu]]\nname = \"M\"\nscreen_file = \"M\"\nbar_foreground = 20\nbar_background = 9\n"
            "entry_foreground = 7\nentry_background = 8\nentries = [" +
                kEntry + "]\n",
            {"bar_foreground is 20: colours are 0-15; the door draws colour 4, blinking",
             "bar_background is 9: backgrounds are 0-7; the door uses 1", "entry_background is 8"}},
        BrokenCase{
            "InvisibleBarAndEntries",
            "[[menu]]\nname = \"M\"\nscreen_file = \"M\"\nentries = [" + kEntry + "]\n",
            {"the bar's foreground and background are the same colour",
             "the entries' foreground and background are the same colour: labels that do not "
             "start with a colour code cannot be seen"}},
        BrokenCase{"EntriesColouredByTheirCodes",
                   "[[menu]]\nname = \"M\"\nscreen_file = \"M\"\nbar_foreground = 15\nentries = "
                   "[{ key = \"F\", column = 1, row = 1, label = \"|07Files\" }]\n",
                   {}},
        BrokenCase{"AnimatedByteTwo",
                   menu("animated = 2\n"),
                   {"animated is 2: only 0 (a plain bar) and 1 (an animated bar) are valid; any "
                    "other value draws a still bar, as 0 does"}},
        BrokenCase{"AnimatedWithoutAnimateDat",
                   menu("animated = true\n"),
                   {"is animated, but there is no ANIMATE.DAT: the bar becomes the wave, drawn "
                    "black on black"}},
        BrokenCase{
            "AnimatedWithoutItsRecord",
            menu("animated = true\n") +
                "[[animation]]\nmenu = \"OTHER\"\nstyle = \"wave\"\nforeground = 15\n",
            {"is animated, but ANIMATE.DAT has no record for it: it takes the style of the file's "
             "last record (\"OTHER\")"}},
        BrokenCase{"StyleOutside0To3",
                   menu("animated = true\n") + "[menu.animation]\nstyle = 4\n",
                   {"ANIMATE.DAT: record 1 (menu \"MAIN\"): style 4 is not a bar style (0-3): no "
                    "animation runs, the door draws a still bar"}},
        BrokenCase{
            "ScrollingTextProblems",
            menu("animated = true\n") +
                "[menu.animation]\nstyle = \"scrolling text\"\nforeground = 14\nstart_column = 70\n"
                "end_column = 90\nrow = 0\nlines = [\"\", \"later\"]\n",
            {"end_column 90 is off the screen", "row 0 is off the screen",
             "scrolling text without text lines",
             "line 2 follows an empty line and is never shown"}},
        BrokenCase{"ScrollingTextToColumn80OnTheWindowsLastRow",
                   menu("animated = true\n") +
                       "[menu.animation]\nstyle = \"scrolling text\"\nforeground = 14\n"
                       "start_column = 60\nend_column = 80\nrow = 25\nlines = [\"news\"]\n"
                       "[[menu]]\nname = \"SECOND\"\nscreen_file = \"S\"\nbar_foreground = 15\n"
                       "entry_foreground = 7\n"
                       "animated = true\nentries = [" +
                       kEntry +
                       "]\n[menu.animation]\nstyle = \"scrolling text\"\nforeground = 14\n"
                       "start_column = 60\nend_column = 80\nrow = 23\nlines = [\"news\"]\n",
                   {"record 1 (menu \"MAIN\"): the scrolling text reaches column 80 on row 25, the "
                    "screen's last row: every frame scrolls the screen;",
                    "record 2 (menu \"SECOND\"): the scrolling text reaches column 80 on row 23, "
                    "the last row above the sysop's status line: every frame scrolls the screen "
                    "while the status line is shown"}},
        BrokenCase{"ScrollingTextToColumn80ElsewhereOrTo79",
                   menu("animated = true\n") +
                       "[menu.animation]\nstyle = \"scrolling text\"\nforeground = 14\n"
                       "start_column = 60\nend_column = 80\nrow = 24\nlines = [\"news\"]\n"
                       "[[menu]]\nname = \"SECOND\"\nscreen_file = \"S\"\nbar_foreground = 15\n"
                       "entry_foreground = 7\n"
                       "animated = true\nentries = [" +
                       kEntry +
                       "]\n[menu.animation]\nstyle = \"scrolling text\"\nforeground = 14\n"
                       "start_column = 60\nend_column = 79\nrow = 25\nlines = [\"news\"]\n",
                   {}},
        BrokenCase{
            "WaveInvisible",
            menu("animated = true\n") + "[menu.animation]\nstyle = \"wave\"\n",
            {"foreground and background are the same colour: the moving text cannot be seen"}},
        BrokenCase{"AnsiFileStyleWithoutFile",
                   menu("animated = true\n") +
                       "[menu.animation]\nstyle = \"ansi file\"\nstart_column = 1\nrow = 1\n",
                   {"ansi file style without an animation file"}},
        BrokenCase{"AnimationRecordsNeverUsed",
                   menu() + "[[animation]]\nmenu = \"GONE\"\nstyle = 1\nforeground = 15\n"
                            "[[animation]]\nmenu = \"LAST\"\nstyle = 1\nforeground = 15\n",
                   {"record 1 (menu \"GONE\"): TAVISEL.DAT has no menu of this name: the record is "
                    "never used"}},
        BrokenCase{"JumpMenuProblems",
                   menu() + "[[jump]]\nmenu = \"\"\nsecurity = \"ten\"\n",
                   {"menus.dat: record 1 (menu \"\"): has no menu name", "has no description",
                    "security \"ten\" is not a number: it counts as 0 and lets every caller in"}},
        BrokenCase{"QuizAnswerOutside1To4",
                   menu() +
                       [] {
                         std::string q = thirty_three_questions();
                         // The 16 characters replaced are the length of "right_answer = 1", and
                         // find gives the first match, so question 1 alone changes. replace
                         // returns a reference to q, but the lambda's deduced return type is a
                         // plain string, so the text is copied out before q goes.
                         return q.replace(q.find("right_answer = 1"), 16, "right_answer = 5");
                       }(),
                   {"POPQUIZ.DAT: question 1: right_answer is 5: it must be 1-4"}},
        // The quiz draws among the questions there are: one is enough.
        BrokenCase{"AFewQuestionsAreEnough",
                   menu() + "[[quiz]]\nquestion = \"Q\"\nanswers = "
                            "[\"a\",\"b\",\"c\",\"d\"]\nright_answer = 1\n",
                   {}},
        BrokenCase{"TooManyQuestions",
                   menu() + thirty_three_questions() +
                       "[[quiz]]\nquestion = \"Q\"\nanswers = "
                       "[\"a\",\"b\",\"c\",\"d\"]\nright_answer = 1\n",
                   {"questions 34 to 34 are never asked"}},
        BrokenCase{"QuizTextsPastTheBox",
                   menu() +
                       [] {
                         std::string q = thirty_three_questions();
                         // This is one character past the question's room of 99. With no blank in
                         // it the text is also cut inside a word after 49 characters, so this edit
                         // accounts for two of the three findings.
                         q.replace(q.find("\"Q\""), 3, "\"" + std::string(100, 'q') + "\"");
                         q.replace(q.find("\"a\""), 3, "\"" + std::string(56, 'a') + "\"");
                         return q;
                       }(),
                   {"question is 100 characters: what follows the 99th runs past the quiz box",
                    "the question's first line (49 characters) ends inside a word",
                    "answer 1 is 56 characters: what follows the 55th runs past the quiz box"}},
        BrokenCase{"QuestionLinesCutAWord",
                   menu() +
                       [] {
                         // Three texts go into questions 1, 2 and 3, and just the first may be
                         // reported. In each the word after "the" starts at character 45:
                         // "caller?" runs to 51 and is cut after the 49th, "call" leaves its blank
                         // at 49, and "calle" ends exactly at 49 with its blank at 50.
                         std::string q = thirty_three_questions();
                         // Cut: "calle" / "r?"; a blank at 49 or at 50 breaks cleanly.
                         for (const char* text :
                              {"Which file does RA hand to a door about the caller?",
                               "Which file does RA hand to a door about the call ?",
                               "Which file does RA hand to a door about the calle ?"}) {
                           // A replaced question no longer holds "Q" in quotes, so the same search
                           // finds the next untouched question on each pass.
                           const size_t at = q.find("\"Q\"");
                           q.replace(at, 3, "\"" + std::string(text) + "\"");
                         }
                         return q;
                       }(),
                   {"question 1: the question's first line (49 characters) ends inside a word: "
                    "\"calle\" / \"r?\" are shown on two lines"}}));

// Reads the directory anew on each call, so a test can change files and check again. Leaving ra
// out checks the door without RA's side, and drives maps a DOS drive letter to the host directory
// that stands for it.
setup::CheckReport check_dir(const support::door_files::Dir& dir,
                             std::optional<std::string> ra = std::nullopt,
                             std::map<char, std::string> drives = {}) {
  setup::CheckOptions options;
  options.door_dir = dir.path();
  options.ra_dir = ra;
  options.drives = drives;
  return setup::check_door(setup::read_door_files(dir.path()), options);
}

// Joins the listed findings, one to a line, so that comparing with an empty string asserts a check
// without findings. The report's notes and its counts of unlisted findings are left out and need
// their own checks.
std::string texts(const setup::CheckReport& r) {
  std::string all;
  for (const setup::Finding& f : r.findings) all += f.text() + "\n";
  return all;
}

// Writes real data files from a description. The ASSERTs need a void function, and a failure
// returns from this helper, not from the calling test, which goes on with whatever is in the
// directory.
void compile_into(const support::door_files::Dir& dir, const std::string& text) {
  setup::ParseResult parsed = setup::parse_description(text, "case.toml");
  ASSERT_TRUE(parsed.ok()) << parsed.errors[0];
  ASSERT_TRUE(setup::write_door_files(parsed.data, dir.path()).ok());
}

TEST(CheckFiles, MissingAndDamagedDataFiles) {
  support::door_files::Dir dir;
  EXPECT_NE(texts(check_dir(dir)).find("TAVISEL.DAT: is missing: the door does not start"),
            std::string::npos);
  // A hundred bytes are less than one record, so the file is reported twice: it holds no menu, and
  // its bytes are a broken tail. The empty POPQUIZ.DAT, by contrast, is there but has no
  // questions.
  dir.write("TAVISEL.DAT", std::string(100, 'x'));
  dir.write("POPQUIZ.DAT", "");
  std::string all = texts(check_dir(dir));
  EXPECT_NE(all.find("TAVISEL.DAT: holds no menus"), std::string::npos) << all;
  EXPECT_NE(all.find("TAVISEL.DAT: ends with 100 bytes that are not a whole record"),
            std::string::npos);
  EXPECT_NE(all.find("POPQUIZ.DAT: holds no questions: Alt-P only says \"POPQUIZ.DAT wasnt "
                     "found!\""),
            std::string::npos)
      << all;
}

// A file that is damaged throughout: a hundred of its problems are listed,
// the rest counted, so that the report (and its memory) stay bounded.
TEST(CheckFiles, ADamagedFileListsAHundredProblemsAndCountsTheRest) {
  support::door_files::Dir dir;
  std::string records;
  for (int i = 0; i < 300; ++i) {
    std::string r(2851, '\0');
    r[0] = 2;  // a name that is not upper case: one finding more per record
    r[1] = 'x';
    // The names run from xa to xz and then repeat, so from the 27th record on a name is also a
    // duplicate of an earlier one.
    r[2] = static_cast<char>('a' + i % 26);
    records += r;
  }
  dir.write("TAVISEL.DAT", records);
  setup::CheckReport r = check_dir(dir);
  size_t listed = std::count_if(r.findings.begin(), r.findings.end(),
                                [](const setup::Finding& f) { return f.file == "TAVISEL.DAT"; });
  EXPECT_EQ(listed, setup::kFindingsListedPerFile);
  ASSERT_EQ(r.unlisted.count("TAVISEL.DAT"), 1u);
  // With a hundred findings listed, more than 300 unlisted means over 400 in total for 300
  // records. The count therefore has to take in more than one problem per record and go on after
  // the listing has stopped.
  EXPECT_GT(r.unlisted.at("TAVISEL.DAT"), 300u);
}

TEST(CheckFiles, AnimatedMenuWithAnEmptyAnimateDat) {
  support::door_files::Dir dir;
  compile_into(dir, menu("animated = true\n"));
  // With both .ANS and .ASC there, the screen search has nothing to report, so the exact
  // comparison below sees the animation finding alone. ANIMATE.DAT is written after compile_into
  // so that the empty file is the one checked.
  dir.write("MAIN.ANS", "x");
  dir.write("MAIN.ASC", "x");
  dir.write("ANIMATE.DAT", "");
  EXPECT_EQ(
      texts(check_dir(dir)),
      "TAVISEL.DAT: menu \"MAIN\" (record 1): is animated, but ANIMATE.DAT holds no record: the "
      "bar becomes scrolling text with every setting 0\n");
}

struct ScreenCase {
  const char* name;
  std::string screen_file;
  std::vector<std::string> files;  // in the door's home
  std::string expected;            // empty: no finding
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ScreenSearch : public testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenSearch, FindsWhatTheDoorFinds) {
  support::door_files::Dir dir;
  compile_into(dir, menu("", kTwoEntries, GetParam().screen_file));
  for (const std::string& f : GetParam().files) dir.write(f, "screen");
  std::string all = texts(check_dir(dir));
  // An empty expected text needs its own branch: find("") succeeds at position 0 in any text, so a
  // search would pass whatever was found. Comparing the whole report makes these cases demand
  // silence.
  if (GetParam().expected.empty())
    EXPECT_EQ(all, "");
  else
    EXPECT_NE(all.find(GetParam().expected), std::string::npos) << all;
}

// A name without a dot is tried with extensions: .VOK alone is enough, .ANS needs another variant
// beside it for callers without ANSI, and a bare file called MAIN counts for nothing. A name with
// a dot is taken as it stands, so MAIN.ASC does not serve for MAIN.ANS, and even an exact match in
// the home is reported. For names without a dot, the case of the letters on disk does not matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenSearch,
    testing::Values(ScreenCase{"AnsiAndAscii", "MAIN", {"MAIN.ANS", "MAIN.ASC"}, ""},
                    ScreenCase{"VokServesEveryone", "MAIN", {"MAIN.VOK"}, ""},
                    ScreenCase{"AnyCase", "MAIN", {"main.ans", "Main.Asc"}, ""},
                    ScreenCase{"NoVariant",
                               "MAIN",
                               {"MAIN"},
                               "screen file \"MAIN\" cannot be found: no MAIN.VOK, .AVT, .ANS or "
                               ".ASC in the door's home"},
                    ScreenCase{"OnlyAnsi",
                               "MAIN",
                               {"MAIN.ANS"},
                               "has no .ASC or .VOK variant: callers without ANSI get \" ANSI FILE "
                               "NOT FOUND!!!!!! \""},
                    ScreenCase{"OnlyAvatar", "MAIN", {"MAIN.AVT"}, "is there only as .AVT"},
                    // Such a name is opened from the node's directory only.
                    ScreenCase{"NameWithDotInHome",
                               "MAIN.ANS",
                               {"MAIN.ANS"},
                               "screen file \"MAIN.ANS\" is in the door's home, but a name with a "
                               "path or an extension is opened as it stands, from the door's "
                               "current directory (the node's), never from the home: the door "
                               "ends with \" ANSI FILE NOT FOUND!!!!!! \" unless each node's "
                               "directory holds it (name it \"MAIN\")"},
                    ScreenCase{"OtherExtensionInHome",
                               "MAIN.TXT",
                               {"MAIN.TXT"},
                               "screen file \"MAIN.TXT\" is in the door's home, but"},
                    ScreenCase{"NameWithDotMissing",
                               "MAIN.ANS",
                               {"MAIN.ASC"},
                               "screen file \"MAIN.ANS\" is not in the door's home; a name with a "
                               "path or an extension "
                               "is opened as it stands"}));

// A directory or FIFO by a screen's or animation's name is none the door can
// open: named, and the lookup goes on as the door's does.
TEST(CheckFiles, ANameTakenByNoFileIsNamed) {
  support::door_files::Dir dir;
  compile_into(dir, menu("animated = true\n") +
                        "[menu.animation]\nstyle = \"ansi file\"\nstart_column = 1\nrow = 1\nfile "
                        "= \"ANIM.ANS\"\n");
  // The directory takes the name of the one screen variant present, so the check must name it and
  // still conclude that MAIN has no usable file.
  std::filesystem::create_directory(dir.path() + "MAIN.ANS");
  // Opening a FIFO to read normally waits for a writer, and none comes here, so a check that
  // simply opened the name would hang this test.
  ASSERT_EQ(mkfifo((dir.path() + "ANIM.ANS").c_str(), 0600), 0);
  const std::string all = texts(check_dir(dir));
  EXPECT_NE(all.find(dir.path() + "MAIN.ANS is a directory: the door cannot open it"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("screen file \"MAIN\" cannot be found"), std::string::npos) << all;
  EXPECT_NE(all.find(dir.path() + "ANIM.ANS is not a regular file: the door cannot open it"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("animation file \"ANIM.ANS\" is not in the door's home"), std::string::npos)
      << all;
}

TEST(CheckFiles, AnimationFileOfStyle3) {
  support::door_files::Dir dir;
  compile_into(dir, menu("animated = true\n") +
                        "[menu.animation]\nstyle = \"ansi file\"\nstart_column = 1\nrow = 1\nfile "
                        "= \"ANIM.ANS\"\n");
  // The .VOK screen keeps the menu's screen out of the report. Once anim.ans appears the report
  // must be empty, so the lower-case name has to match ANIM.ANS.
  dir.write("MAIN.VOK", "x");
  EXPECT_NE(texts(check_dir(dir)).find("animation file \"ANIM.ANS\" is not in the door's home"),
            std::string::npos);
  dir.write("anim.ans", "x");
  EXPECT_EQ(texts(check_dir(dir)), "");
}

// Art drawn for iCE colours shows them only where it switches them on.
TEST(CheckFiles, ArtWhoseSauceRecordAsksForIceColours) {
  support::door_files::Dir dir;
  compile_into(dir, menu(""));
  dir.write("MAIN.VOK", "x");
  support::SauceFields ice;
  ice.ice_colours = true;
  const std::string art = support::menu_art(3, false);
  dir.write("MAIN.ANS", support::art_as_distributed(art, {"a comment"}, ice));
  EXPECT_NE(texts(check_dir(dir))
                .find("is drawn for iCE colours (its SAUCE record says so) but "
                      "never switches them on with ESC [ ? 33 h"),
            std::string::npos);
  // The SAUCE fields still ask for iCE colours, but the art now begins by switching them on, so
  // the finding must go. The last write passes neither the fields nor the switch and must be
  // silent too.
  dir.write("MAIN.ANS", support::art_as_distributed("\x1b[?33h" + art, {}, ice));
  EXPECT_EQ(texts(check_dir(dir)), "");
  dir.write("MAIN.ANS", support::art_as_distributed(art));
  EXPECT_EQ(texts(check_dir(dir)), "");
}

// RA's side: CONFIG.RA names the menu and text directories, as DOS paths.
class CheckWithRa : public testing::Test {
 protected:
  // CONFIG.RA gives one directory without a closing backslash and one with it, so both spellings
  // have to be followed. With C mapped to ra's path, C:\MENUS\MAIN.MNU is the file MENUS/MAIN.MNU
  // there, and the directories must exist before files are written into them.
  void SetUp() override {
    std::filesystem::create_directories(ra.path() + "MENUS");
    std::filesystem::create_directories(ra.path() + "TXT");
    ra.write("CONFIG.RA", fx::config_ra_bytes("C:\\MENUS", "C:\\TXT\\"));
    drives = {{'C', ra.path()}};
  }
  void menu_file(const std::string& name, const std::vector<std::string>& keys,
                 bool with_header = true) {
    // The first record of a menu file is its header and does not count as a key. Keys F and M give
    // three records; an empty list gives a file that exists but offers no entry. Without the
    // header the first record is already an entry, as the GLOBALRA.MNU test needs.
    std::string bytes = with_header ? fx::ra_menu_record_bytes({0, "header", "", ""}) : "";
    for (const std::string& k : keys)
      bytes += fx::ra_menu_record_bytes({1, "entry", k, "SOMEWHERE"});
    ra.write("MENUS/" + name, bytes);
  }
  support::door_files::Dir door, ra;
  std::map<char, std::string> drives;
};

TEST_F(CheckWithRa, ScreenFileInRasTextDirectory) {
  compile_into(door, menu());
  // The name is lower case while the menu asks for MAIN, and the door's home has no screen at all,
  // so the empty report shows that RA's text directory was searched without regard to case.
  ra.write("TXT/main.vok", "x");
  menu_file("MAIN.MNU", {"F", "M"});
  setup::CheckReport r = check_dir(door, ra.path(), drives);
  EXPECT_EQ(texts(r), "");
  // Without the drive map RA's paths cannot be followed: said, not counted.
  r = check_dir(door, ra.path(), {});
  std::string notes;
  for (const std::string& n : r.notes) notes += n + "\n";
  EXPECT_NE(notes.find("not mapped to a host directory; set TAVISEL_DRIVES"), std::string::npos)
      << notes;
  EXPECT_NE(texts(r).find("screen file \"MAIN\" cannot be found"), std::string::npos);
}

// The door looks in the language's own text directory before its home: a
// screen there shadows the door's, and is enough on its own.
TEST_F(CheckWithRa, ScreenFileInALanguagesTextDirectory) {
  std::filesystem::create_directories(ra.path() + "LANG");
  ra.write("LANGUAGE.RA",
           support::language_ra_bytes({{"English", "C:\\ENGLISH.RAL", "C:\\LANG\\"}}));
  compile_into(door, menu());
  menu_file("MAIN.MNU", {"F", "M"});
  ra.write("LANG/MAIN.ASC", "RA's own text");
  EXPECT_EQ(texts(check_dir(door, ra.path(), drives)), "");
  // The two files differ in extension but serve the same screen name, so the language's .ASC wins
  // and the home's .ANS becomes hidden.
  door.write("MAIN.ANS", "the door's screen");
  EXPECT_NE(texts(check_dir(door, ra.path(), drives))
                .find("screen file \"MAIN\" is shadowed: callers of language 1 (English) see "
                      "C:\\LANG\\MAIN.ASC, since the door looks in the language's text directory "
                      "first"),
            std::string::npos);
}

// A language whose text directory is RA's own, however spelled: a screen
// there shadows nothing of RA's (it is the very file), only the door's home.
TEST_F(CheckWithRa, ALanguageInRasOwnTextDirectoryShadowsOnlyTheDoorsHome) {
  // This makes a second path to the same directory, which a comparison of the names alone would
  // take for another one.
  std::filesystem::create_directory_symlink(ra.path() + "TXT", ra.path() + "LINK");
  struct Case {
    const char* text_dir;
    bool in_home;  // the door's home has the screen too
    bool shadowed;
  };
  // The first three are one directory written three ways: with a closing backslash, in lower case
  // without it, and through the link. The fourth repeats the first with a copy in the home, which
  // is then hidden.
  const Case cases[] = {
      {"C:\\TXT\\", false, false},
      {"c:\\txt", false, false},
      {"C:\\LINK\\", false, false},
      {"C:\\TXT\\", true, true},
  };
  compile_into(door, menu());
  menu_file("MAIN.MNU", {"F", "M"});
  ra.write("TXT/MAIN.ASC", "RA's own screen");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text_dir) + (c.in_home ? ", in the door's home too" : ""));
    ra.write("LANGUAGE.RA",
             support::language_ra_bytes({{"English", "C:\\ENGLISH.RAL", c.text_dir}}));
    // The door directory is shared by the passes, so a screen left by an earlier one must go;
    // remove just returns false when there is none.
    std::filesystem::remove(door.path() + "MAIN.ANS");
    if (c.in_home) door.write("MAIN.ANS", "the door's screen");
    const std::string found = texts(check_dir(door, ra.path(), drives));
    EXPECT_EQ(found.find("is shadowed") != std::string::npos, c.shadowed) << found;
    if (!c.shadowed) {
      EXPECT_EQ(found, "");
    }
  }
}

TEST_F(CheckWithRa, AControlCharacterInAMenuNameIsAProblemOfItsRecord) {
  support::door_files::Dir& dir = door;
  std::string r(2851, '\0');
  // The length 4 counts the NUL at position 1, which stays from the zero fill, and the three
  // letters put at 2 to 4. The finding shows the NUL as ^@.
  r[0] = 4;
  r.replace(2, 3, "AIN");  // "\0AIN": as a path it would stop at the directory
  dir.write("TAVISEL.DAT", r);
  menu_file("MAIN.MNU", {});
  EXPECT_NE(texts(check_dir(dir, ra.path(), drives))
                .find("TAVISEL.DAT: menu \"^@AIN\" (record 1): menu name has a "
                      "control character"),
            std::string::npos)
      << texts(check_dir(dir, ra.path(), drives));
}

TEST_F(CheckWithRa, EveryKeyNeedsAnRaEntry) {
  // The escape key is looked up like an entry's key, so Q needs an RA entry too. Three keys and
  // two jump targets are set up, and M and MAIL are left without a counterpart.
  compile_into(door, menu("escape_key = \"Q\"\n") +
                         "[[jump]]\nmenu = \"FILES\"\ndescription = \"Files\"\n"
                         "[[jump]]\nmenu = \"MAIL\"\ndescription = \"Mail\"\n");
  door.write("MAIN.VOK", "x");
  menu_file("main.mnu", {"f"});             // hot keys compare in upper case
  menu_file("GLOBALRA.MNU", {"Q"}, false);  // its first record counts as an entry
  menu_file("FILES.MNU", {});
  std::string all = texts(check_dir(door, ra.path(), drives));
  // The exact comparison also shows what is not reported: F is served by main.mnu, Q by
  // GLOBALRA.MNU, and FILES needs no more than a menu file with a header.
  EXPECT_EQ(
      all,
      "TAVISEL.DAT: menu \"MAIN\" (record 1), entry 2 (key M): neither MAIN.MNU nor GLOBALRA.MNU "
      "has an entry with this hot key: choosing it only shows the menu again\n"
      "menus.dat: record 2 (menu \"MAIL\"): RA has no menu file C:\\MENUS\\MAIL.MNU: a jump there "
      "leads nowhere\n");
}

TEST_F(CheckWithRa, MissingRaMenuFile) {
  compile_into(door, menu());
  door.write("MAIN.VOK", "x");
  EXPECT_NE(
      texts(check_dir(door, ra.path(), drives))
          .find("RA has no menu file C:\\MENUS\\MAIN.MNU: the door has no header to hand off with"),
      std::string::npos);
  // The door's own directory is passed as RA's here: it exists but has no CONFIG.RA.
  EXPECT_NE(texts(check_dir(door, door.path(), drives)).find("CONFIG.RA: cannot be read"),
            std::string::npos);
}

}  // namespace FILE_LOCAL
}  // namespace

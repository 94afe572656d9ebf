/*
 * Checks how codes embedded in text are carried out when it is written through door_write:
 * backtick codes, and control codes led by Ctrl-F, Ctrl-K and Ctrl-X. The parser state lives in
 * door.codes, so a code may begin in one write and end in another, and nothing_open confirms that
 * none is left half read. Results are read from the bytes on the link, the local screen, the DTR
 * record and the hooks. The Hooked fixture records file and command requests, while DataCodes
 * supplies a caller record and files on a mapped drive C: for the codes that insert data.
 */
#include "term/text_codes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bbs/language_state.h"
#include "platform/end_exceptions.h"
#include "support/key_bytes.h"
#include "support/language_files.h"
#include "support/screen_text.h"
#include "support/started_door.h"
#include "support/temp_dir.h"
#include "support/text_code_files.h"
#include "term/door_device.h"
#include "term/std_output.h"

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;
using namespace term;
using support::bytes;
using support::Terminal;
namespace files = support::text_code_files;

using support::kEsc;
// Keeping the lead bytes in strings of their own matters because a C++ hex escape takes every hex
// digit that follows: "\x06A" would be the single character 0x6A, not Ctrl-F and A. Elsewhere
// literals are split after the escape for the same reason.
const std::string F = "\x06", K = "\x0b", X = "\x18";

// What the caller receives for one write on a freshly started door.
std::string sent_by(const std::string& text, Terminal terminal = Terminal::ansi) {
  auto t = support::make_started_door(terminal);
  door_write(**t, text);
  return t->link->sent;
}

// Backtick codes and control codes are tracked separately, so both have to be idle. A code left
// open would take the start of the next write as its own.
bool nothing_open(const Door& door) {
  const TextCodeState& c = door.codes;
  return c.pending_code.empty() && c.control_phase == ControlPhase::ground;
}

struct Case {
  std::string text, sent;
};

TEST(BacktickCodes, TurnIntoTerminalSequencesOrShowAsWritten) {
  // A backtick sequence that turns out not to be a code is shown with everything read so far, as
  // with a15Z. Positions may be absolute or signed: after "ab" the cursor is in column 3, so x30
  // moves 27 right, and g5,+2 from row 1 goes to row 3. Moves past the edge stop there. A repeat
  // count of 1000 makes the code too long and loses its last digit, which leaves 100.
  const Case cases[] = {
      {"``", "`"},
      {"`z", "`z"},
      {"`a1x", "`a1x"},
      {"`a15Z", "`a15Z"},
      {"`:x", "`:x"},
      {"`1:", "`1:"},
      {"`+5:", "`+5:"},
      {"`a15:Hi", kEsc + "[1mHi"},
      {"`F14:", kEsc + "[1;33m"},
      {"`f20:", kEsc + "[5;31m"},  // 16-31 blink
      {"`b1:", kEsc + "[44m"},
      {"`h5:", kEsc + "[1m"},  // digits after a letter without arguments are ignored
      {"`h:`l:", kEsc + "[1m" + kEsc + "[0m"},
      {"`e:", kEsc + "[K"},
      {"x`c:y", "xy"},
      {"`s:", ":\b \b" + kEsc + "[0;36m" + kEsc + "[2J" + kEsc + "[H"},
      {"ab`x30:", "ab" + kEsc + "[27C"},
      {"abc`x+5:", "abc" + kEsc + "[5C"},
      {"abc`x-50:", "abc" + kEsc + "[H"},
      {"`y3:", kEsc + "[3H"},
      {"abc`g1,1:", "abc" + kEsc + "[H"},
      {"`g5,+2:", kEsc + "[3;5H"},
      {"abc`g-9,-9:", "abc" + kEsc + "[H"},
      {"`d196,5:", std::string(5, '\xc4')},
      {"`d196,0:x", "x"},
      {"`d196,1000:", std::string(100, '\xc4')},  // the code holds 10 characters
      {"`d65,300:", std::string(300, 'A')},
      // G and D without their "," are ignored.
      {"`g12:Hi", "Hi"},
      {"`d196:Hi", "Hi"},
  };
  for (const auto& [text, sent] : cases) EXPECT_EQ(sent_by(text), sent) << text;
}

TEST(BacktickCodes, AnIgnoredPositionCodeLeavesTheCursorWhereItWas) {
  auto t = support::make_started_door();
  Door& door = **t;
  door_write(door, "ab`g12:Hi`d196:!");
  // The pieces stand side by side only if neither ignored code moved the cursor or drew anything.
  EXPECT_EQ(support::shown_row(door.screen, 1), "abHi!");
  EXPECT_TRUE(nothing_open(door));
}

TEST(BacktickCodes, DependOnTheCallersTerminal) {
  // A plain caller keeps its colour, and so does the local screen.
  auto t = support::make_started_door(Terminal::plain);
  door_write(**t, "`a15:Hi");
  EXPECT_EQ(t->link->sent, "Hi");
  EXPECT_EQ((**t).screen.at(1, 1).attr, 7);

  // AVATAR repeats with its own command, and the local screen draws the line.
  auto a = support::make_started_door(Terminal::avatar);
  door_write(**a, "`d196,5:");
  EXPECT_EQ(a->link->sent, bytes({25, 196, 5}));
  EXPECT_EQ(support::shown_row((**a).screen, 1), std::string(5, '\xc4'));

  // The A code takes a whole attribute, so 30 is 0x1E, yellow on blue. For the F code, values from
  // 16 up mean blink instead.
  auto c = support::make_started_door();
  door_write(**c, "`a30:x");
  EXPECT_EQ((**c).screen.at(1, 1).attr, 30);
}

TEST(BacktickCodes, SwitchedOffShowAsText) {
  auto t = support::make_started_door();
  (**t).codes.text_codes_enabled = false;
  // With the codes off a doubled backtick is not folded into one either.
  door_write(**t, "`a15:``");
  EXPECT_EQ(t->link->sent, "`a15:``");
}

TEST(TextCodes, CodesCarryOverFromBlockToBlockAndWriteToWrite) {
  // The runs of 125 to 127 letters lay each code across the 128th character. With 127 letters, for
  // instance, the first backtick is character 128 and its partner 129. The Ctrl-F code still
  // disappears when its value is empty, as the name is on this door.
  const Case cases[] = {
      {std::string(126, 'a') + "`a15:X", std::string(126, 'a') + kEsc + "[1mX"},
      {std::string(127, 'a') + F + "A!", std::string(127, 'a') + "!"},
      {std::string(125, 'a') + K + "[1EZ", std::string(125, 'a') + kEsc + "[1;33;44mZ"},
      {std::string(127, 'a') + "``", std::string(127, 'a') + "`"},
  };
  for (const auto& [text, sent] : cases) EXPECT_EQ(sent_by(text), sent) << text.substr(120);

  // One door takes all four writes, so the arguments of the repeat code and the letter after
  // Ctrl-K each arrive separately from their start.
  auto t = support::make_started_door();
  door_write(**t, "`d196,");
  door_write(**t, "3:");
  door_write(**t, K);
  door_write(**t, "W");
  EXPECT_EQ(t->link->sent, std::string(3, '\xc4') + "01");
}

TEST(TextCodes, LiteralTextShowsAsItStands) {
  EXPECT_EQ(literal_text("a`b"), "a``b");
  // Control bytes and 127 are dropped, while printable text and the high character 0xC4 stay. Only
  // backticks need doubling.
  EXPECT_EQ(literal_text(bytes({'x', 11, 'X', 24, 6, 'A', 27, '[', 'H', 127, '|', 0xC4})),
            "xXA[H|\xc4");
  // The added "!" shows that a backtick at the very end does not stay open and take the next
  // character.
  for (std::string text : {"`a15:", "``", "`d196,9:", "a`", "`", "it`s"}) {
    auto t = support::make_started_door();
    door_write(**t, literal_text(text) + "!");
    EXPECT_EQ(t->link->sent, text + "!") << text;
    EXPECT_TRUE(nothing_open(**t)) << text;
  }
}

TEST(ControlCodes, SimpleOnes) {
  // The colour after Ctrl-K [ is two hex digits in either case, so 1E is yellow on blue. A prompt
  // takes three characters after ], and abc counts as number 0. With commands off only the Ctrl-X
  // itself is dropped, and the rest, bar included, appears as text.
  const Case cases[] = {
      {"a\x1a"
       "b",
       "ab"},
      {"a\x07"
       "b",
       "a\x07"
       "b"},
      {F + "~x" + K + "qy", "xy"},  // letters the tables do not list vanish
      {K + "\\", kEsc + "[K"},
      {K + "[1EHi", kEsc + "[1;33;44mHi"},
      {K + "[1eHi", kEsc + "[1;33;44mHi"},
      {K + "]068", "YN= Continue? [Yes/no/=]"},
      {K + "]abcHi", "Hi"},          // prompt 0 has no text
      {X + "echo hi|", "echo hi|"},  // commands are off in CONFIG.RA
  };
  for (const auto& [text, sent] : cases) EXPECT_EQ(sent_by(text), sent) << text;
}

TEST(ControlCodes, BellReachesOnlyTheCaller) {
  auto t = support::make_started_door();
  door_write(**t, "\x07");
  EXPECT_EQ(t->link->sent, "\x07");
  EXPECT_EQ((**t).screen.bells, 0);
}

TEST(ControlCodes, SwitchedOffPassUnchanged) {
  auto t = support::make_started_door();
  (**t).codes.control_codes_enabled = false;
  door_write(**t, F + "A" + K + "X");
  EXPECT_EQ(t->link->sent, F + "A" + K + "X");
  EXPECT_TRUE(t->link->dtr.empty());
  // The lookup hands the code back unchanged too, so callers of text_code_value see the same as
  // the link does.
  EXPECT_EQ(text_code_value(**t, 6, 'A'), F + "A");
}

TEST(ControlCodes, WaitForEnterAndPause) {
  auto t = support::make_started_door();
  // The x arrives first and must not end the wait; only the Enter at 500 ms does. Neither key is
  // echoed.
  t->link->arrive("x", 100);
  t->link->arrive("\r", 500);
  door_write(**t,
             "a\x01"
             "b");
  EXPECT_EQ(t->link->sent, "ab");
  EXPECT_GE(t->clock->monotonic_ms(), 500u);

  auto w = support::make_started_door();
  door_write(**w,
             "a\x17"
             "b");
  EXPECT_EQ(w->link->sent, "ab");
  EXPECT_NEAR(static_cast<double>(w->clock->monotonic_ms()), 1000.0, 60.0);
}

// The call watch then finds the carrier gone and ends the call.
TEST(ControlCodes, HangUpDropsDtrOutsideALocalCall) {
  for (const char* x : {"X", "x"}) {
    auto t = support::make_started_door();
    EXPECT_THROW(door_write(**t, K + x + "after"), platform::ProgramEnd) << x;
    // Exactly one entry: DTR is lowered once and not raised again.
    EXPECT_EQ(t->link->dtr, (std::vector<bool>{false}));
  }

  // A local call has no line to drop, so the write returns normally and DTR is never touched.
  auto l = support::make_started_door();
  (**l).call.local_mode = true;
  door_write(**l, K + "X");
  EXPECT_TRUE(l->link->dtr.empty());
}

// Fixture whose hooks record what they are asked for, so no file is read and no command is
// started.
class Hooked : public ::testing::Test {
 protected:
  // The body may use door() although t is declared further down, because members are initialised
  // before a constructor's body runs.
  Hooked() {
    door().codes.hooks.show_file = [this](Door& d, std::string_view name) {
      shown.emplace_back(name);
      door_write(d, "<file>");  // a display writes through the device itself
    };
    door().codes.hooks.run_command = [this](Door&, std::string_view c) { run.emplace_back(c); };
  }
  Door& door() { return **t; }
  // Sets the CONFIG.RA byte that lets Ctrl-X commands run. Without it the command text is shown,
  // as SimpleOnes expects.
  void allow_commands() { door().config.bytes[1496] = 1; }

  std::unique_ptr<support::TestDoor> t = support::make_started_door();
  std::vector<std::string> shown, run;
};

TEST_F(Hooked, FileCodeShowsTheNamedFile) {
  door_write(door(), "a" + K + "!NEWS.ASC|b");
  EXPECT_EQ(shown, std::vector<std::string>{"NEWS.ASC"});
  // The hook writes to the same door in the middle of the outer write, so the parser must have
  // closed the file code before calling it, or the nested text would be taken as part of the name.
  EXPECT_EQ(t->link->sent, "a<file>b");
  EXPECT_TRUE(nothing_open(door()));
}

TEST_F(Hooked, NamesAndCommandsTooLongToHoldAreDropped) {
  allow_commands();
  const std::string n80(80, 'n'), n81(81, 'n');
  // The limit is 80 characters. At 81 the request is dropped whole, up to and including its bar,
  // so no tail of the name leaks into the text. At exactly 80 both requests still go through.
  door_write(door(), K + "!" + n81 + "|a" + X + n81 + "|b" + K + "!" + n80 + "|" + X + n80 + "|");
  EXPECT_EQ(shown, std::vector<std::string>{n80});
  EXPECT_EQ(run, std::vector<std::string>{n80});
  EXPECT_EQ(t->link->sent, "ab<file>");
}

TEST_F(Hooked, CommandCodeRunsWhenConfigAllowsIt) {
  allow_commands();
  door_write(door(), "a" + X + "echo hi|b");
  EXPECT_EQ(run, std::vector<std::string>{"echo hi"});
  EXPECT_EQ(t->link->sent, "ab");
}

// A caller's texts inserted by data codes never act as codes.
TEST_F(Hooked, CallerDataCannotActAsACode) {
  allow_commands();
  const std::string hostile = "`X5:" + K + "X" + X + "rm x|" + K + "!f|" + kEsc + "[2J`";
  door().record.bytes = files::rich_caller_record();
  files::put_text(door().record.bytes, files::kUserName, hostile);
  files::put_text(door().record.bytes, files::kHandle, "Jo" + K);
  files::put_text(door().record.bytes, files::kLastCaller, "Al" + F);
  files::put_text(door().record.bytes, files::kComment, X);
  // Three of the inserted fields end in a lead byte, and ordinary text follows each. If the value
  // kept that byte, the X after the handle would hang up, the A after the last caller would insert
  // the name, and cmd| would run as a command.
  door_write(door(), F + "A" + F + "3X" + K + "BA" + F + "]cmd|");
  // The lead bytes and ESC are gone, but the backticks remain as plain characters and start no
  // code.
  const std::string shown_name = "`X5:Xrm x|!f|[2J`";
  EXPECT_EQ(t->link->sent, shown_name + "JoXAlAcmd|");
  EXPECT_EQ(support::shown_row(door().screen, 1), shown_name + "JoXAlAcmd|");
  EXPECT_TRUE(t->link->dtr.empty());
  EXPECT_TRUE(run.empty());
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(nothing_open(door()));

  // Written through the device as literal text, the name shows the same.
  t->link->sent.clear();
  door_write(door(), literal_text(door().record.user_name()));
  EXPECT_EQ(t->link->sent, shown_name);
  EXPECT_TRUE(t->link->dtr.empty());
}

// Centring must know the width of the expanded text before writing it. The two-byte name code
// counts as the 12 characters it stands for, so (80 - 12) / 2 = 34 spaces come first. The hang-up
// in the second text must not fire while the width is being worked out.
TEST_F(Hooked, CentringMeasuresCodesWithoutCarryingThemOut) {
  door().record.bytes = files::rich_caller_record();
  door_write(door(), "`C:" + F + "A");
  EXPECT_EQ(support::shown_row(door().screen, 1), std::string(34, ' ') + "John Q Smith");

  door_write(door(), "\r\n");
  // The hang-up at its end ends the call once the watch looks.
  EXPECT_THROW(door_write(door(), "`C:" + K + "[1EHi" + K + "X"), platform::ProgramEnd);
  EXPECT_EQ(support::shown_row(door().screen, 2), std::string(38, ' ') + "Hi");
  EXPECT_EQ(door().screen.at(39, 2).attr, 0x1E);
  EXPECT_EQ(t->link->dtr, std::vector<bool>{false});  // once, when written
}

// A door with a caller, a BBS tree on drive C: and the RA files the data
// codes read: C:\START (start directory), C:\RA (RA's), C:\MSG (message base).
class DataCodes : public ::testing::Test {
 protected:
  DataCodes() {
    for (const char* dir : {"START", "RA", "MSG"}) fs::create_directories(tmp_.path() / dir);
    door().fs = platform::DosFs({{'C', tmp_.path().string()}});
    door().layer.start_dir = "C:\\START\\";
    door().layer.ra_dir = "C:\\RA\\";
    // This path has no closing backslash, unlike the two above, yet the message base files are
    // still found through it.
    files::put_text(door().config.bytes, 995, "C:\\MSG");
    door().record.bytes = files::rich_caller_record();
    door().lang->language_name = "English";
    door().call.node_number = 3;
  }
  Door& door() { return **t_; }
  void write(const std::string& rel, std::string_view b) {
    support::write_file(tmp_.path() / rel, b);
  }
  // Clears the link first because one door serves a whole list of codes, and only the bytes of
  // this one are wanted.
  std::string value_of(const std::string& code) {
    t_->link->sent.clear();
    door_write(door(), code);
    return t_->link->sent;
  }
  // Checks every code by two routes, written through the device and looked up with
  // text_code_value, since both must give the same text.
  void expect_values(const std::string& prefix,
                     const std::vector<std::pair<char, std::string>>& v) {
    for (const auto& [letter, text] : v) {
      EXPECT_EQ(value_of(prefix + letter), text) << static_cast<int>(prefix[0]) << " " << letter;
      EXPECT_EQ(text_code_value(door(), static_cast<uint8_t>(prefix[0]), letter), text) << letter;
    }
  }

  // Declared before t_ so that it is destroyed after it: the door, and the language file it may
  // hold open, go before the directory.
  support::TempDir tmp_;
  std::unique_ptr<support::TestDoor> t_ = support::make_started_door();
};

TEST_F(DataCodes, CtrlFGivesTheCallersData) {
  // File groups are placed in the start directory and message groups in RA's, so a correct result
  // needs both places to be searched.
  write("START/FGROUPS.RA",
        files::group_record_bytes(1, "Uploads") + files::group_record_bytes(2, "Games"));
  write("RA/MGROUPS.RA", files::group_record_bytes(1, "Local"));
  // Letters count in either case, and an unlisted one such as ~ gives nothing. Switches have three
  // characters whether on or off, and dates carry a trailing space, so the text after them keeps
  // its column.
  expect_values(F, {
                       {'A', "John Q Smith"},
                       {'a', "John Q Smith"},
                       {'B', "Springfield"},
                       {'C', "Unknown"},
                       {'D', "555-1234"},
                       {'E', "555-9876"},
                       {'F', "20-12-26 "},
                       {'G', "21:45"},
                       {'H', "X-------"},
                       {'I', "-------X"},
                       {'J', "XXXXXXXX"},
                       {'K', "--------"},
                       {'L', "250"},
                       {'M', "42"},
                       {'N', "1234"},
                       {'O', "100"},
                       {'P', "77"},
                       {'Q', "4"},
                       {'R', "99"},
                       {'S', "10"},
                       {'T', "1000"},
                       {'U', "15"},
                       {'V', "24"},
                       {'W', "John"},
                       {'X', "ON "},
                       {'Y', "OFF"},
                       {'Z', "ON "},
                       {'0', "OFF"},
                       {'1', "ON "},
                       {'2', "OFF"},
                       {'8', "ON "},
                       {';', "OFF"},
                       {'(', "ON "},
                       {'3', "Jonny"},
                       {'4', "15-01-25 "},
                       {'5', "04-07-80 "},
                       {'6', "31-12-27 "},
                       {'<', "DD-MM-YY"},
                       {'=', "OFF"},
                       {'>', "Nobody"},
                       {'?', "2"},
                       {'@', "10"},
                       {'[', "500"},
                       {'\\', "English"},
                       {']', "Nice guy"},
                       {'$', "1 Main St"},
                       {'%', "Suite 2"},
                       {'&', "USA"},
                       {'\'', "Male"},
                       {'!', "Z"},
                       {'*', "2"},
                       {'+', "1"},
                       {'#', "Games"},
                       {')', "Local"},
                       {'~', ""},
                   });
}

TEST_F(DataCodes, CtrlFEdges) {
  CallerRecord& r = door().record;
  r.set_forward_to("Jane Doe");
  r.set_sex(2);
  // A name without a space is its own first name, so W gives it whole.
  r.set_user_name("Cher");
  r.set_uploads(-1);    // a damaged record: no division by zero
  r.set_file_group(3);  // beyond the file
  r.set_msg_group(0);
  write("START/FGROUPS.RA", files::group_record_bytes(1, "Uploads"));
  std::string long_name = files::group_record_bytes(2, "");
  long_name[2] = '\xff';  // a length past the record reads what the record holds
  write("RA/MGROUPS.RA", files::group_record_bytes(1, "Local") + long_name);
  expect_values(F, {{'=', "ON "},
                    {'>', "Jane Doe"},
                    {'\'', "Female"},
                    {'W', "Cher"},
                    {'?', "0"},
                    {'#', ""},
                    {')', ""}});
  r.set_msg_group(2);
  EXPECT_EQ(value_of(F + ")"), "");  // what the record holds, its control bytes dropped
  // The ESC and bell inside the group name are dropped, which leaves [2J as harmless-looking text
  // instead of a screen clear.
  write("RA/MGROUPS.RA", files::group_record_bytes(1,
                                                   "Lo\x1b[2J\x07"
                                                   "cal"));
  r.set_msg_group(1);
  EXPECT_EQ(value_of(F + ")"), "Lo[2Jcal");
}

TEST_F(DataCodes, CtrlKGivesTheSystemsData) {
  write("MSG/MsgInfo.Bbs", files::msg_info_bytes(10, 250, 200));
  // The user count comes from the file size in records of 1016 bytes. The five bytes left over are
  // not a whole record, so the answer is 3.
  write("MSG/Users.Bbs", std::string(3 * 1016 + 5, '\0'));
  expect_values(
      K, {
             {'1', "3"},   {'2', "5"},   {'A', "123456"}, {'B', "Ann Other"}, {'C', "200"},
             {'D', "10"},  {'E', "250"}, {'F', "2"},      {'G', "Tuesday"},   {'g', "Tuesday"},
             {'S', "Tue"}, {'H', "3"},   {'I', "14:30"},  {'J', "22-12-26 "}, {'M', "15"},
             {'N', "00"},  {'P', "00"},  {'O', "45"},     {'R', "19200"},     {'V', "03:00"},
             {'W', "03"},  {'q', ""},
         });
  door().call.node_number = 12;
  // The node number has at least two digits: 3 shows as 03, while 12 needs no padding.
  EXPECT_EQ(value_of(K + "W"), "12");
}

TEST_F(DataCodes, CtrlKFilesThatCannotBeReadGiveZero) {
  expect_values(K, {{'C', "0"}, {'D', "0"}, {'E', "0"}, {'H', "0"}});
  // Two bytes hold just the first number, low byte first, so D reads 5. The fields past the end of
  // the file count as 0.
  write("MSG/MsgInfo.Bbs", std::string("\x05\x00", 2));  // cut short
  expect_values(K, {{'C', "0"}, {'D', "5"}, {'E', "0"}});
}

// Prompts from the language file carry their colour as a text code: shown by
// number, the colour takes effect; used as a value, the word comes without it.
TEST_F(DataCodes, PromptsFromTheLanguageFile) {
  // Prompt numbers start at 1 and the vector at 0, so index 2 is prompt 003 and index 252 is
  // prompt 253, the last one.
  std::vector<support::RalPrompt> prompts(253);
  prompts[2] = {14, "Hello"};
  prompts[3] = {0, "A" + K + "]004B"};  // shows itself: once only
  prompts[116] = {10, "Yes"};
  prompts[252] = {12, "Tuesday"};
  write("START/TEST.RAL", support::ral_bytes(prompts));
  auto ral =
      door().fs.open("C:\\START\\TEST.RAL", platform::Access::read, platform::Share::deny_write);
  ASSERT_TRUE(ral);
  door().lang->hold_ral(std::move(ral.file));
  // The file is handed over directly, so the number of prompts it holds has to be set here as
  // well.
  door().lang->prompt_count = 253;

  EXPECT_EQ(value_of(K + "]003"), kEsc + "[1;33mHello");
  EXPECT_EQ(door().screen.attribute, 14);
  // The inner reference to the prompt itself yields nothing, which stops endless expansion. Its
  // colour 0 leaves the current colour alone, so no sequence is sent.
  EXPECT_EQ(value_of(K + "]004"), "AB");
  expect_values(F, {{'X', "Yes"}});
  // The short day name is the first three letters of the bare word. Had the colour code been left
  // in, the cut would fall inside it.
  expect_values(K, {{'G', "Tuesday"}, {'S', "Tue"}});
  EXPECT_TRUE(nothing_open(door()));
}

}  // namespace FILE_LOCAL
}  // namespace

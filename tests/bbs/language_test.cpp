/*
 * Checks the choice of a language, the reading of its prompts and the writing of the system log,
 * against a small BBS tree in a temporary directory. A test writes LANGUAGE.RA and .RAL files as
 * raw bytes, sets the caller's language, calls load_language and then asks prompt_text for texts
 * by number. The files and the language number must be in place before the load, which leaves its
 * result in the door's language state. Log lines belong here too, because their month names come
 * from the loaded prompts. The door's test clock stamps those lines and also measures the pauses
 * after a failed load.
 */
#include "bbs/language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bbs/language_state.h"
#include "bbs/limits.h"
#include "bbs/system_log.h"
#include "door.h"
#include "support/language_files.h"
#include "support/temp_dir.h"
#include "support/test_door.h"

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;
using support::LanguageEntry;
using support::RalPrompt;

// Compared both with the console output and with the log line, so the two must carry the same
// words.
constexpr std::string_view kWarning =
    "WARNING: Unable to open any .RAL file. Some text may be suppressed!";

// Restores the current directory at the end of a test.
class CurrentDir {
 public:
  // saved_ is filled before the body changes directory, so it holds the old one. The target must
  // already exist, or current_path throws.
  explicit CurrentDir(const fs::path& to) : saved_(fs::current_path()) { fs::current_path(to); }
  ~CurrentDir() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

// A BBS tree on drive C: C:\START (the door's start directory, also the
// current directory), C:\RA (RA's system directory), C:\LANG (.RAL files).
class LanguageTest : public ::testing::Test {
 protected:
  // cwd_ is initialised before the constructor body runs, so the comma expression creates START
  // first; CurrentDir could not enter it otherwise.
  LanguageTest() : cwd_((fs::create_directories(tmp_.path() / "START"), tmp_.path() / "START")) {
    fs::create_directories(tmp_.path() / "RA");
    fs::create_directories(tmp_.path() / "LANG");
    t_ = support::make_test_door({2026, 3, 5, 14, 7, 33, 0, 4});
    // Drive C is the temporary directory: the door's C:\RA\RA2.LOG is the host file RA/RA2.LOG,
    // which host() and log() reach directly.
    door().fs = platform::DosFs({{'C', tmp_.path().string()}});
    door().layer.start_dir = "C:\\START\\";
    door().layer.ra_dir = "C:\\RA\\";
    // The *n takes the node number set below: node 2 gives RA2.LOG, the name log() reads. A test
    // that changes the node or this name can no longer use log().
    door().config.set_log_file("C:\\RA\\ra*n.log");
    door().call.node_number = 2;
  }

  // The first star reaches the TestDoor behind the pointer, the second the Door inside it.
  Door& door() { return **t_; }
  fs::path host(const std::string& rel) { return tmp_.path() / rel; }
  void write(const std::string& rel, std::string_view bytes) {
    support::write_file(host(rel), bytes);
  }
  std::string log() { return support::read_file(host("RA/RA2.LOG")); }

  // LANGUAGE.RA in RA's directory naming .RAL files in C:\LANG.
  void languages(const std::vector<LanguageEntry>& entries, const std::string& dir = "RA") {
    // Pass "START" as dir to put the list in the door's start directory instead.
    write(dir + "/LANGUAGE.RA", support::language_ra_bytes(entries));
  }

  // The order of these members matters. They are destroyed in reverse: the door goes first with
  // any .RAL file it still holds open, then the old current directory comes back, and the tree
  // goes last.
  support::TempDir tmp_;
  CurrentDir cwd_;
  std::unique_ptr<support::TestDoor> t_;
};

// Prompts 1-70: a few texts, the rest empty.
std::vector<RalPrompt> seventy_prompts() {
  // Prompt numbers start at 1 and the vector at 0, so p[32] is prompt 33.
  std::vector<RalPrompt> p(70);
  p[0] = {0, "Eerste"};
  p[1] = {0, "N Nee"};
  p[32] = {0, "Midden"};
  p[69] = {0, "Laatste tot het eind"};
  return p;
}

TEST_F(LanguageTest, ReadsFirstMiddleAndLastPromptsAndFallsBackToTheBuiltInTexts) {
  languages({{"Nederlands", "C:\\LANG\\DUTCH.RAL", "C:\\LANG\\TXT"}});
  write("LANG/DUTCH.RAL", support::ral_bytes(seventy_prompts()));
  door().record.set_language(1);
  bbs::load_language(door());
  ASSERT_EQ(door().lang->prompt_count, 70);
  EXPECT_EQ(door().lang->language_name, "Nederlands");
  EXPECT_EQ(door().lang->ral_path, "C:\\LANG\\DUTCH.RAL");
  EXPECT_EQ(door().lang->record.text_path(), "C:\\LANG\\TXT");
  EXPECT_EQ(t_->console.str(), "");

  // A built-in text stands in both for a prompt the file leaves empty (65) and for a number past
  // its count (71, 653). Numbers with neither text, zero and negative ones included, give an empty
  // string.
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "Eerste"},
      {2, "N Nee"},  // the file's text wins over the built-in one
      {33, "Midden"},
      {70, "Laatste tot het eind"},        // up to the file's last byte
      {65, "WARNING -- Time remaining:"},  // empty in the file
      {3, ""},                             // empty, no built-in text
      {71, "Sysop chat mode ended"},       // beyond the file
      {72, ""},
      {0, ""},
      {-1, ""},
      {653, "Female"},
      {1000, ""},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(bbs::prompt_text(door(), n), text) << n;
}

TEST_F(LanguageTest, IndexEntriesDropOneBytePer256AndLengthsKeepTheirLowByte) {
  // Entry 255 addresses position 255, entry 300 position 299.
  std::string ral;
  // The count comes first, then one 16-bit entry per prompt, with prompt n at offset 2n.
  support::put_u16(ral, 0, 4);
  support::put_u16(ral, 2, 255);
  support::put_u16(ral, 4, 300);
  // A prompt is a colour byte and its text, and its length follows from where the next one starts:
  // 299 - 255 = 44 bytes, less the colour byte, leaves the 43 letters.
  support::put_bytes(ral, 255, std::string(1, '\0') + std::string(43, 'a'));
  // Prompt 2 spans 261 bytes to prompt 3: only 261 mod 256 = 5 text bytes count.
  support::put_bytes(ral, 299, std::string(1, '\0') + "12345" + std::string(255, 'x'));
  // 262 bytes from the start of prompt 2: its colour byte and the 261 that are counted as text.
  const uint16_t third = 299 + 262;
  support::put_u16(ral, 6, support::ral_index_entry(third));
  // Position 561 plus a colour byte and four letters ends the file at 566, the position given to
  // prompt 4.
  support::put_bytes(ral, third, std::string(1, '\0') + "drie");
  // The last prompt starts at the end of the file: nothing to read.
  support::put_u16(ral, 8, support::ral_index_entry(third + 5));
  ASSERT_EQ(ral.size(), third + 5u);
  languages({{"Test", "C:\\LANG\\T.RAL", ""}});
  write("LANG/T.RAL", ral);
  door().record.set_language(1);
  bbs::load_language(door());
  ASSERT_EQ(door().lang->prompt_count, 4);
  EXPECT_EQ(bbs::prompt_text(door(), 1), std::string(43, 'a'));
  EXPECT_EQ(bbs::prompt_text(door(), 2), "12345");
  EXPECT_EQ(bbs::prompt_text(door(), 3), "drie");
  EXPECT_EQ(bbs::prompt_text(door(), 4), "");
}

// Prompt 1 has the built-in text "Y Yes", but a bad position is not treated like an empty prompt:
// no built-in text replaces it. Prompt 2 is the last one and ends with the file, so the bad entry
// before it does no harm.
TEST_F(LanguageTest, DamagedPromptIsEmptyEvenWithABuiltInText) {
  std::string ral = support::ral_bytes({{0, "Ja"}, {0, "Nee"}});
  support::put_u16(ral, 2, 0xF000);  // prompt 1 far past the end
  languages({{"Test", "C:\\LANG\\T.RAL", ""}});
  write("LANG/T.RAL", ral);
  door().record.set_language(1);
  bbs::load_language(door());
  EXPECT_EQ(bbs::prompt_text(door(), 1), "");
  EXPECT_EQ(bbs::prompt_text(door(), 2), "Nee");
}

// In a key prompt the colour code goes behind the keys and their blank, so the text still begins
// with the keys. Without that blank, or without the closing 255, the code goes in front of
// everything.
TEST_F(LanguageTest, ColourCodeGoesAfterTheKeysOfAKeyPromptElseAtTheStart) {
  const std::string ff = "\xff";
  // Colour first, then text. In the sixth case "`A9:" adds 4 characters to 253, and the cut at 255
  // leaves 251 of the z's. In the second the built-in text comes without the file's colour 3.
  std::vector<RalPrompt> p = {
      {14, "YN= Continue? [Yes/no/=]" + ff},         // key prompt
      {3, std::string(1, '\0') + ff},                // only fill: the built-in text
      {14, "YN= Continue? [Yes/no/=]"},              // no 255: not a key prompt
      {14, "YN=" + ff + "Go"},                       // key prompt without a blank
      {0, "YN= Plain" + ff + std::string(1, '\0')},  // no colour, fill stripped
      {9, std::string(253, 'z')},                    // colour code cut at 255
      {200, "Kleur" + std::string(3, '\0')},
  };
  languages({{"Test", "C:\\LANG\\T.RAL", ""}});
  write("LANG/T.RAL", support::ral_bytes(p));
  door().record.set_language(1);
  bbs::load_language(door());
  EXPECT_EQ(bbs::prompt_text(door(), 1), "YN= `A14:Continue? [Yes/no/=]");
  EXPECT_EQ(bbs::prompt_text(door(), 2), "N No");
  EXPECT_EQ(bbs::prompt_text(door(), 3), "`A14:YN= Continue? [Yes/no/=]");
  EXPECT_EQ(bbs::prompt_text(door(), 4), "`A14:YN=" + ff + "Go");
  EXPECT_EQ(bbs::prompt_text(door(), 5), "YN= Plain");
  EXPECT_EQ(bbs::prompt_text(door(), 6), ("`A9:" + std::string(253, 'z')).substr(0, 255));
  EXPECT_EQ(bbs::prompt_text(door(), 7), "`A200:Kleur");
}

TEST_F(LanguageTest, CallerLanguageChoosesTheRecordAndZeroMeansOne) {
  languages({{"English", "C:\\LANG\\ENG.RAL", ""}, {"Deutsch", "C:\\LANG\\GER.RAL", ""}});
  write("LANG/ENG.RAL", support::ral_bytes({{0, "J Yes"}}));
  write("LANG/GER.RAL", support::ral_bytes({{0, "J Ja"}}));

  door().record.set_language(2);
  bbs::load_language(door());
  EXPECT_EQ(door().lang->language_name, "Deutsch");
  EXPECT_EQ(bbs::prompt_text(door(), 1), "J Ja");
  EXPECT_EQ(door().record.language(), 2);

  // Loading again on the same door replaces the first language. The 0 is also changed to 1 in the
  // caller's record, unlike a language that merely fails to load.
  door().record.set_language(0);
  bbs::load_language(door());
  EXPECT_EQ(door().lang->language_name, "English");
  EXPECT_EQ(door().record.language(), 1);
  EXPECT_EQ(t_->console.str(), "");
}

TEST_F(LanguageTest, StartDirectoryLanguageListComesBeforeRasOwn) {
  languages({{"RA's", "C:\\LANG\\A.RAL", ""}});
  languages({{"Node's", "C:\\LANG\\B.RAL", ""}}, "START");
  write("LANG/A.RAL", support::ral_bytes({{0, "A"}}));
  write("LANG/B.RAL", support::ral_bytes({{0, "B"}}));
  door().record.set_language(1);
  bbs::load_language(door());
  EXPECT_EQ(bbs::prompt_text(door(), 1), "B");
}

// The fallback changes the texts in use but not the caller's choice in the record.
TEST_F(LanguageTest, UnusableLanguageFallsBackToLanguageOne) {
  languages({{"English", "C:\\LANG\\ENG.RAL", ""}, {"Broken", "C:\\LANG\\MISSING.RAL", ""}});
  write("LANG/ENG.RAL", support::ral_bytes({{0, "J Yes"}}));
  for (int requested : {2, 3}) {  // no .RAL file; no record at all
    t_->console.str("");
    door().record.set_language(static_cast<uint8_t>(requested));
    uint64_t before = t_->clock->monotonic_ms();
    bbs::load_language(door());
    EXPECT_EQ(t_->console.str(), "Unable to use requested .RAL file. Trying language 1.\r\n");
    // The message stays up for about a second of the test clock; 950 leaves a little slack.
    EXPECT_GE(t_->clock->monotonic_ms() - before, 950u);
    EXPECT_EQ(door().lang->language_name, "English");
    EXPECT_EQ(bbs::prompt_text(door(), 1), "J Yes");
    EXPECT_EQ(door().record.language(), requested);  // handed back to RA unchanged
  }
}

// ENGLISH.RAL is opened by its bare name, so this depends on the fixture having made START the
// current directory. The record's language becomes 0 here, and nothing is logged because a file
// was found.
TEST_F(LanguageTest, LastResortIsEnglishRalInTheCurrentDirectory) {
  languages({{"English", "C:\\LANG\\MISSING.RAL", ""}});
  write("START/ENGLISH.RAL", support::ral_bytes({{0, "Y Yep"}}));
  door().record.set_language(1);
  bbs::load_language(door());
  EXPECT_EQ(t_->console.str(),
            "Unable to use requested .RAL file. Trying language 1.\r\n"
            "Unable to use language 1. Trying ENGLISH.RAL\r\n");
  EXPECT_EQ(door().record.language(), 0);
  EXPECT_EQ(door().lang->language_name, "Default");
  EXPECT_EQ(door().lang->ral_path, "ENGLISH.RAL");
  EXPECT_EQ(bbs::prompt_text(door(), 1), "Y Yep");
  EXPECT_FALSE(fs::exists(host("RA/RA2.LOG")));
}

TEST_F(LanguageTest, NoLanguageFileAtAllWarnsLogsAndUsesTheBuiltInTexts) {
  door().record.set_language(4);
  bbs::load_language(door());
  EXPECT_EQ(t_->console.str(),
            "Unable to use requested .RAL file. Trying language 1.\r\n"
            "Unable to use language 1. Trying ENGLISH.RAL\r\n" +
                std::string(kWarning) + "\r\n");
  // Logged after the two one-second pauses.
  EXPECT_EQ(log(), bbs::log_line_text(door(), kWarning) + "\r\n");
  // Two messages, each followed by a pause of about a second.
  EXPECT_GE(t_->clock->monotonic_ms(), 1900u);
  EXPECT_EQ(door().lang->prompt_count, 0);
  EXPECT_EQ(door().record.language(), 0);
  EXPECT_EQ(bbs::prompt_text(door(), 65), "WARNING -- Time remaining:");
  EXPECT_EQ(bbs::prompt_text(door(), 169),
            "Name                         Line   BaudRate   Status     Location");
  EXPECT_EQ(bbs::prompt_text(door(), 73), "");
}

TEST_F(LanguageTest, CloseLanguageLeavesOnlyTheBuiltInTexts) {
  languages({{"Test", "C:\\LANG\\T.RAL", ""}});
  write("LANG/T.RAL", support::ral_bytes({{0, "J Ja"}}));
  door().record.set_language(1);
  bbs::load_language(door());
  ASSERT_EQ(bbs::prompt_text(door(), 1), "J Ja");
  bbs::close_language(door());
  EXPECT_EQ(door().lang->prompt_count, 0);
  EXPECT_FALSE(door().lang->ral_file.is_open());
  EXPECT_EQ(bbs::prompt_text(door(), 1), "Y Yes");
  bbs::close_language(door());  // twice is harmless
}

// Some prompt numbers are computed as a base plus a value: weekday 0-6 on 251, month 1-12 on 383,
// date format on 476. Moving a text inside a group would shift the names shown.
TEST_F(LanguageTest, BuiltInGroupsSitWhereTheArithmeticExpectsThem) {
  EXPECT_EQ(bbs::builtin_prompt_text(251 + 0), "Sunday");
  EXPECT_EQ(bbs::builtin_prompt_text(251 + 6), "Saturday");
  EXPECT_EQ(bbs::builtin_prompt_text(383 + 1), "Jan");
  EXPECT_EQ(bbs::builtin_prompt_text(383 + 12), "Dec");
  EXPECT_EQ(bbs::builtin_prompt_text(476 + 4), "DD-Mmm-YY");
  EXPECT_EQ(bbs::builtin_prompt_text(651 + 0), "Unknown");
  EXPECT_EQ(bbs::builtin_prompt_text(170 + 5), "Quest'naire");
  EXPECT_EQ(bbs::builtin_prompt_text(117), "ON ");
  EXPECT_EQ(bbs::builtin_prompt_text(473), "");
}

// System log lines.

TEST_F(LanguageTest, LogLinesAppendInTheLongAndTheShortForm) {
  bbs::log_line(door(), "Carrier lost.");
  EXPECT_EQ(log(), "> 05-Mar 14:07:33 RA02 Carrier lost.\r\n");
  // This setting selects the short form, which drops the date and the node. The line already in
  // the file stays as it was.
  door().config.bytes[1547] = 1;
  bbs::log_line(door(), "Short.");
  EXPECT_EQ(log(),
            "> 05-Mar 14:07:33 RA02 Carrier lost.\r\n"
            "> 14:07:33  Short.\r\n");
}

// The number goes into the file name unpadded (NODE3), while the log line pads it to at least two
// digits: RA02, but RA123.
TEST_F(LanguageTest, LogNameIsUpperCasedWithTheNodeNumberForTheFirstStarN) {
  door().call.node_number = 3;
  door().config.set_log_file("C:\\RA\\node*N.log*N");
  EXPECT_EQ(bbs::log_file_name(door()), "C:\\RA\\NODE3.LOG*N");
  door().call.node_number = 123;
  door().config.set_log_file("C:\\RA\\ra.log");
  EXPECT_EQ(bbs::log_line_text(door(), "x"), "> 05-Mar 14:07:33 RA123 x");
}

TEST_F(LanguageTest, LogDateUsesTheLanguagesMonthNames) {
  std::vector<RalPrompt> p(386);
  // Index 385 is prompt 386, which is 383 + 3. The log takes the first three characters, so the
  // final z is dropped.
  p[385] = {0, "M\x84rz"};  // prompt 386, March
  languages({{"Deutsch", "C:\\LANG\\GER.RAL", ""}});
  write("LANG/GER.RAL", support::ral_bytes(p));
  door().record.set_language(1);
  bbs::load_language(door());
  EXPECT_EQ(bbs::log_line_text(door(), "x"), "> 05-M\x84r 14:07:33 RA02 x");
}

// A coloured month name is a word inside a date: the colour code stays out,
// so the log keeps RA's line form and the date shows as text everywhere.
TEST_F(LanguageTest, ColouredMonthNamesGiveDatesWithoutTheColourCode) {
  std::vector<RalPrompt> p(395);
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Colours 1 to 12 give codes of different lengths, "`A3:" and "`A12:", so cutting off a fixed
  // number of characters would not pass.
  for (int m = 0; m < 12; ++m) p[383 + m] = {static_cast<uint8_t>(m + 1), months[m]};
  languages({{"English", "C:\\LANG\\COL.RAL", ""}});
  write("LANG/COL.RAL", support::ral_bytes(p));
  door().record.set_language(1);
  bbs::load_language(door());
  ASSERT_EQ(bbs::prompt_text(door(), 386), "`A3:Mar");  // shown as a prompt, it keeps its colour
  EXPECT_EQ(bbs::log_line_text(door(), "Carrier lost."), "> 05-Mar 14:07:33 RA02 Carrier lost.");
  EXPECT_EQ(bbs::format_date(door(), "12-25-95", 4), "25-Dec-95");
  // Without a format argument, format_date takes the one in the caller's record. The input is
  // month-day-year.
  door().record.set_date_format(4);
  EXPECT_EQ(bbs::format_date(door(), "01-02-26"), "02-Jan-26");
}

TEST_F(LanguageTest, LogFileThatExistsButWillNotOpenIsLeftAlone) {
  write("RA/RA2.LOG", "old line\r\n");
  {
    // Another node holds the log with all access denied.
    auto held =
        door().fs.open("C:\\RA\\RA2.LOG", platform::Access::read_write, platform::Share::deny_all);
    ASSERT_TRUE(held);
    bbs::log_line(door(), "lost");
  }
  EXPECT_EQ(log(), "old line\r\n");
  bbs::log_line(door(), "kept");
  // A second went waiting for the holder before the line was given up.
  EXPECT_EQ(log(), "old line\r\n> 05-Mar 14:07:34 RA02 kept\r\n");
  door().config.set_log_file("");
  bbs::log_line(door(), "nowhere");  // no log configured: nothing happens
}

}  // namespace FILE_LOCAL
}  // namespace

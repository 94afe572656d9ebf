// preview: a menu drawn by the door's own code onto its text screen.
#include "preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "demo.h"
#include "support/door_files.h"
#include "support/temp_dir.h"

namespace {
namespace FILE_LOCAL {

std::string text_at(const platform::TextScreen& s, int column, int row, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i)
    out.push_back(static_cast<char>(s.at(column + static_cast<int>(i), row).ch));
  return out;
}

class Preview : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(setup::write_demo_tree(root).ok()); }
  setup::PreviewOptions options(const std::string& menu) {
    setup::PreviewOptions o;
    o.menu = menu;
    o.door_dir = root + "DOOR";
    return o;
  }
  setup::PreviewOptions with_ra_files(const std::string& menu) {
    setup::PreviewOptions o = options(menu);
    o.ra_dir = root + "RA";
    o.drives = {{'C', root}};
    return o;
  }
  setup::PreviewResult preview(const std::string& menu) {
    return setup::preview_menu(options(menu));
  }
  support::TempDir tmp;
  const std::string root = tmp.path().string() + "/";
};

TEST_F(Preview, TheScreenTheEntriesAndTheBarOnTheFirstEntry) {
  setup::PreviewResult r = preview("main");  // the menu name in any case
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.note.empty()) << r.note;
  const platform::TextScreen& s = r.screen;
  EXPECT_EQ(s.at(1, 1).ch, 0xC9);  // the screen file's frame
  EXPECT_EQ(s.at(79, 1).ch, 0xBB);

  // The first entry under the bar: the label without its colour codes, white on blue.
  EXPECT_EQ(text_at(s, 8, 7, 14), " F  File areas");
  for (int c = 8; c < 8 + 28; ++c) EXPECT_EQ(s.at(c, 7).attr, 0x1F) << c;
  // The others in the entry colours, the key in the label's own colour (|14).
  EXPECT_EQ(text_at(s, 8, 9, 17), " M  Message areas");
  EXPECT_EQ(s.at(9, 9).attr, 0x0E);
  EXPECT_EQ(s.at(12, 9).attr, 0x0B);
  EXPECT_EQ(text_at(s, 44, 13, 20), " G  Goodbye, log off");
  // Text codes of the screen are carried out.
  EXPECT_NE(setup::screen_as_text(s, false).find("Welcome, Demo Caller."), std::string::npos);
}

TEST_F(Preview, AsTerminalText) {
  setup::PreviewResult r = preview("FILES");
  ASSERT_TRUE(r.ok) << r.error;
  std::string plain = setup::screen_as_text(r.screen, false);
  EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 25);
  EXPECT_EQ(plain.substr(0, 3), "╔");
  std::string row7 = plain;
  for (int i = 0; i < 6; ++i) row7 = row7.substr(row7.find('\n') + 1);
  row7 = row7.substr(0, row7.find('\n'));
  EXPECT_EQ(row7.find("L  List the files"), 8u + 3 * 2) << row7;  // three 3-byte characters before
  std::string colour = setup::screen_as_text(r.screen, true);
  EXPECT_NE(colour.find("\x1b[0;30;42m L  List the files"), std::string::npos);  // the bar
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
}

// With RA's files the search is the door's: the language's text directory
// first, so a text file of the menu screen's name there is what callers see.
TEST_F(Preview, ShowsWhatTheDoorFindsFirst) {
  const setup::PreviewOptions o = with_ra_files("MAIN");
  setup::PreviewResult door_screen = setup::preview_menu(o);
  ASSERT_TRUE(door_screen.ok) << door_screen.error;
  EXPECT_EQ(door_screen.screen.at(1, 1).ch, 0xC9);
  std::ofstream(root + "RA/TXT/MAIN.ASC") << "RA's own MAIN";
  setup::PreviewResult shadowed = setup::preview_menu(o);
  ASSERT_TRUE(shadowed.ok) << shadowed.error;
  EXPECT_EQ(text_at(shadowed.screen, 1, 1, 13), "RA's own MAIN");
}

// Nobody answers a preview: pauses for a key go on at once, and a screen
// that only waits for keys Enter is not ends the preview instead of hanging.
TEST_F(Preview, AScreenThatWaitsForAKeyDoesNotHoldItUp) {
  std::ofstream(root + "DOOR/MAIN.ANS", std::ios::binary | std::ios::trunc) << "before\x01"
                                                                               "after\r\n";
  setup::PreviewResult paused = preview("MAIN");
  ASSERT_TRUE(paused.ok) << paused.error;
  EXPECT_NE(setup::screen_as_text(paused.screen, false).find("beforeafter"), std::string::npos);
}

// A screen's pauses (Ctrl-W, a second each) take no time in a preview and are
// no keys: many of them still draw the whole screen.
TEST_F(Preview, PausesInAScreenAreNotKeys) {
  std::string art;
  for (int i = 0; i < 100; ++i) art += "a\x17";
  art +=
      "end\x01"
      "done\r\n";
  std::ofstream(root + "DOOR/MAIN.ANS", std::ios::binary | std::ios::trunc) << art;
  setup::PreviewResult r = preview("MAIN");
  ASSERT_TRUE(r.ok) << r.error;
  const std::string text = setup::screen_as_text(r.screen, false);
  EXPECT_EQ(text.substr(0, 80), std::string(80, 'a'));
  EXPECT_NE(text.find(std::string(20, 'a') + "enddone"), std::string::npos) << text;
}

// A screen's Ctrl-X command (RA's option on) is not run by a preview, and the
// screen is drawn around it as the door leaves it.
TEST_F(Preview, ACommandInAScreenIsNotRun) {
  std::fstream config(root + "RA/CONFIG.RA", std::ios::binary | std::ios::in | std::ios::out);
  config.seekp(1496);
  config.put('\x01');
  config.close();
  const std::string marker = root + "ran";
  std::ofstream(root + "DOOR/MAIN.ANS", std::ios::binary | std::ios::trunc)
      << "before\x18touch " << marker << "|after\r\n";
  const setup::PreviewOptions o = with_ra_files("MAIN");
  setup::PreviewResult r = setup::preview_menu(o);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_NE(setup::screen_as_text(r.screen, false).find("beforeafter"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(Preview, MissingMenuOrScreen) {
  setup::PreviewResult none = preview("NOSUCH");
  EXPECT_FALSE(none.ok);
  EXPECT_FALSE(none.error.empty());

  std::filesystem::remove(root + "DOOR/DOORS.ANS");
  std::filesystem::remove(root + "DOOR/DOORS.ASC");
  setup::PreviewResult bare = preview("DOORS");
  ASSERT_TRUE(bare.ok) << bare.error;
  EXPECT_NE(bare.note.find("ANSI FILE NOT FOUND"), std::string::npos);
  EXPECT_EQ(text_at(bare.screen, 8, 7, 26), " L  Legend of the Lightbar");
}

}  // namespace FILE_LOCAL
}  // namespace

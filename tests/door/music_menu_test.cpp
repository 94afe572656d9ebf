#include "door/music_menu.h"

#include <gtest/gtest.h>

#include "door.h"
#include "support/door_files.h"
#include "support/started_door.h"

namespace {
namespace FILE_LOCAL {

class MusicMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    td_ = support::make_started_door();
    dir_.write("ROCK.MUS", "\x1b[MFT120L4CDE\x0e rock");
    dir_.write("BLUES.MUS", "\x1b[MFL8EGA\x0e blues");
    dir_.write("JAZZ.MUS", "\x1b[MFL4CEG\x0e jazz");
    dir_.write("notes.txt", "not a tune");
  }
  Door& door() { return **td_; }
  std::unique_ptr<support::TestDoor> td_;
  support::door_files::Dir dir_;
};

TEST_F(MusicMenuTest, TheTunesOfTheDirectoryByName) {
  dir_.write("tune.mus", "lower case");            // found case-blind, listed as named
  dir_.write("A Long Tune Name.mus", "too long");  // would list as a name that plays nothing
  std::filesystem::create_directory(dir_.path() + "DIR.MUS");
  EXPECT_EQ(door::music_list(door(), dir_.path()),
            (std::vector<std::string>{"BLUES", "JAZZ", "ROCK", "tune"}));
}

TEST_F(MusicMenuTest, EnterSendsTheChosenTuneAndEscSendsNothing) {
  td_->keyboard->type(std::string("\0P", 2) + "\r");
  door::open_music_menu(door(), dir_.path());
  EXPECT_NE(td_->link->sent.find("\x1b[MFL4CEG\x0e jazz"), std::string::npos);
  EXPECT_EQ(td_->link->sent.find("blues"), std::string::npos);

  td_->link->sent.clear();
  td_->keyboard->type("\x1b");
  door::open_music_menu(door(), dir_.path());
  for (const char* tune : {"rock", "blues", "jazz"})
    EXPECT_EQ(td_->link->sent.find(tune), std::string::npos) << tune;
  EXPECT_NE(td_->link->sent.find("BLUES"), std::string::npos);  // the list itself was shown
}

TEST_F(MusicMenuTest, NoTunesShowsAnEmptyBox) {
  support::door_files::Dir empty;
  td_->keyboard->type("\r");
  door::open_music_menu(door(), empty.path());
  EXPECT_EQ(door().screen.at(25, 6).ch, 0xD5);
  EXPECT_EQ(door().screen.at(30, 7).ch, ' ');
}

}  // namespace FILE_LOCAL
}  // namespace

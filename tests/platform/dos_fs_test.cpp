#include "platform/dos_fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/temp_dir.h"

namespace {
namespace FILE_LOCAL {

using platform::Access;
using platform::DosFs;
using platform::Share;

// Creates missing parent directories and overwrites a file that is already there.
void touch(const std::filesystem::path& p, const std::string& text = "x") {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

TEST(DosFs, DriveLettersAndCaseInsensitiveComponents) {
  support::TempDir tmp;
  touch(tmp.path() / "ra" / "Menus" / "main.mnu", "menu");
  touch(tmp.path() / "ra" / "CONFIG.RA");
  DosFs fs({{'C', tmp.path().string()}});
  // Case and slash style vary, but the host path that comes back must have the spelling on disk.
  for (const char* p :
       {"C:\\RA\\MENUS\\MAIN.MNU", "c:\\ra\\menus\\Main.Mnu", "C:/ra/Menus/main.mnu"}) {
    auto r = fs.resolve(p);
    EXPECT_TRUE(r.exists) << p;
    EXPECT_EQ(r.host_path, (tmp.path() / "ra" / "Menus" / "main.mnu").string()) << p;
  }
  EXPECT_TRUE(fs.exists("C:\\RA\\Config.RA"));
  EXPECT_TRUE(fs.exists("C:\\RA\\config.ra"));
  // A host path is used as it stands.
  EXPECT_TRUE(fs.exists((tmp.path() / "ra" / "CONFIG.RA").string()));
}

TEST(DosFs, AnExactMatchComesFirst) {
  support::TempDir tmp;
  touch(tmp.path() / "a" / "FILE", "upper");
  touch(tmp.path() / "a" / "file", "lower");
  DosFs fs({{'D', tmp.path().string()}});
  EXPECT_EQ(fs.resolve("D:\\a\\file").host_path, (tmp.path() / "a" / "file").string());
  EXPECT_EQ(fs.resolve("D:\\a\\FILE").host_path, (tmp.path() / "a" / "FILE").string());
}

// Of several spellings that differ in case only, a lookup in another case
// takes the first in byte order, which is the all-capitals one when it is there.
TEST(DosFs, AmongCaseVariantsTheFirstInByteOrderIsTaken) {
  support::TempDir tmp;
  touch(tmp.path() / "a" / "Config.ra");
  touch(tmp.path() / "a" / "config.RA");
  DosFs fs({{'D', tmp.path().string()}});
  // Neither spelling matches exactly. 'C' (0x43) sorts before 'c' (0x63), so Config.ra wins over
  // config.RA.
  EXPECT_EQ(fs.resolve("D:\\a\\CONFIG.ra").host_path, (tmp.path() / "a" / "Config.ra").string());
  touch(tmp.path() / "a" / "CONFIG.RA");
  EXPECT_EQ(fs.resolve("D:\\a\\config.ra").host_path, (tmp.path() / "a" / "CONFIG.RA").string());
  // The directory is matched by the same rule: A finds a.
  EXPECT_EQ(fs.resolve("D:\\A\\config.ra").host_path, (tmp.path() / "a" / "CONFIG.RA").string());
  // A name with a byte above 127 is looked up as it is.
  EXPECT_FALSE(fs.exists("D:\\a\\caf\x82.ra"));
  // Only the ASCII letters differ in case here; the byte 0x82 has to match as it stands.
  touch(tmp.path() / "a" / "CAF\x82.RA");
  EXPECT_TRUE(fs.exists("D:\\a\\caf\x82.ra"));
}

// Lookups of a directory that has not changed are answered from its listing;
// what another program adds, removes or renames there is found all the same.
TEST(DosFs, CaseBlindLookupsSeeEveryChangeOfTheDirectory) {
  support::TempDir tmp;
  const auto dir = tmp.path() / "ra";
  touch(dir / "config.ra");
  const auto settled = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(60);
  // Dated a minute back, the directory looks long unchanged, which is when a kept listing may
  // answer a lookup.
  std::filesystem::last_write_time(dir, settled);
  DosFs fs({{'C', tmp.path().string()}});
  EXPECT_TRUE(fs.exists("C:\\RA\\CONFIG.RA"));
  EXPECT_FALSE(fs.exists("C:\\RA\\USERON.BBS"));
  touch(dir / "UserOn.bbs");
  EXPECT_TRUE(fs.exists("C:\\RA\\USERON.BBS"));
  // The stamp moves backwards, so a check that looked only for a later time would see no change;
  // the new file must still be found.
  std::filesystem::last_write_time(dir, settled - std::chrono::seconds(60));
  EXPECT_TRUE(fs.exists("C:\\RA\\USERON.BBS"));
  // Only the case changes, so a lookup answered from an old listing would return a name that no
  // longer exists.
  std::filesystem::rename(dir / "UserOn.bbs", dir / "useron.BBS");
  EXPECT_EQ(fs.resolve("C:\\RA\\USERON.BBS").host_path, (dir / "useron.BBS").string());
  std::filesystem::remove(dir / "config.ra");
  EXPECT_FALSE(fs.exists("C:\\RA\\CONFIG.RA"));
}

// A directory is listed once while only the door changes it: its own
// creates, replaces and removes keep the listing; another program's change
// shows, and a directory changed a moment ago is listed again for a name it
// lacks, since a change in the same tick would not show in its time.
TEST(DosFs, ADirectoryIsListedOnceWhileOnlyWeChangeIt) {
  support::TempDir tmp;
  const auto dir = tmp.path() / "RA";
  touch(dir / "config.ra");
  std::filesystem::last_write_time(
      dir, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(60));
  DosFs fs({{'C', tmp.path().string()}});
  EXPECT_TRUE(fs.exists("C:\\RA\\Config.Ra"));
  EXPECT_FALSE(fs.exists("C:\\RA\\Node2.Ra"));
  EXPECT_FALSE(fs.exists("C:\\RA\\PageStat.RA"));
  EXPECT_EQ(fs.listings_read(), 1u);

  ASSERT_TRUE(fs.create("C:\\RA\\UserDoes.2"));
  EXPECT_TRUE(fs.exists("C:\\RA\\USERDOES.2"));
  std::string error;
  ASSERT_TRUE(fs.replace("C:\\RA\\Ttmp02.Mnu", "menu", error)) << error;
  EXPECT_TRUE(fs.exists("C:\\RA\\TTMP02.MNU"));
  EXPECT_EQ(fs.find("C:\\RA\\*.MNU"), std::vector<std::string>{"Ttmp02.Mnu"});
  ASSERT_TRUE(fs.open_or_create("C:\\RA\\Node1.Ra", Share::deny_all));
  ASSERT_TRUE(fs.remove("C:\\RA\\USERDOES.2"));
  EXPECT_FALSE(fs.exists("C:\\RA\\UserDoes.2"));
  EXPECT_TRUE(fs.exists("C:\\RA\\NODE1.RA"));
  EXPECT_TRUE(fs.find("C:\\RA\\*.2").empty());
  EXPECT_EQ(fs.listings_read(), 1u);

  touch(dir / "node2.RA");  // another node's message
  EXPECT_TRUE(fs.exists("C:\\RA\\Node2.Ra"));
  EXPECT_EQ(fs.listings_read(), 2u);
  EXPECT_FALSE(fs.exists("C:\\RA\\Node3.Ra"));
  EXPECT_EQ(fs.listings_read(), 3u);
}

// Held listings answer every lookup as the looks at the disk do: the name as
// spelled first, then the first case variant in byte order, names missing,
// directories in another case, the directory itself.
TEST(DosFs, HeldListingsAnswerAsTheDiskDoes) {
  support::TempDir tmp;
  touch(tmp.path() / "RA" / "CONFIG.RA");
  touch(tmp.path() / "RA" / "Config.RA");
  touch(tmp.path() / "RA" / "useron.BBS");
  touch(tmp.path() / "RA" / "UserOn.bbs");
  touch(tmp.path() / "RA" / "CAF\x82.RA");
  touch(tmp.path() / "RA" / "Menus" / "main.mnu");
  touch(tmp.path() / "NODE2" / "EXITINFO.BBS");
  const std::string root = tmp.path().string();
  const char* lookups[] = {"C:\\RA\\Config.RA",
                           "C:\\RA\\config.ra",
                           "C:\\RA\\CONFIG.RA",
                           "C:\\RA\\USERON.BBS",
                           "C:\\RA\\useron.bbs",
                           "C:\\RA\\UserOn.bbs",
                           "C:\\RA\\Modem.RA",
                           "C:\\RA\\caf\x82.ra",
                           "C:\\RA\\CAF\x82.RA",
                           "C:\\RA\\MENUS\\MAIN.MNU",
                           "C:\\RA\\Menus\\main.mnu",
                           "C:\\RA\\MENUS",
                           "C:\\RA\\menus\\",
                           "C:\\RA\\",
                           "C:\\RA\\.",
                           "C:\\NONE\\FILE",
                           "C:\\NODE2\\exitinfo.bbs",
                           "C:\\NODE2\\DORINFO1.DEF",
                           "C:\\RA\\CONFIG.RA\\X",
                           "C:\\ra\\config.ra"};
  DosFs disk({{'C', root}}), held({{'C', root}});
  held.hold_listings();
  for (int pass = 0; pass < 2; ++pass)  // the second from listings read in the first
    for (const char* p : lookups) {
      const DosFs::Resolved a = disk.resolve(p), b = held.resolve(p);
      EXPECT_EQ(b.host_path, a.host_path) << p;
      EXPECT_EQ(b.exists, a.exists) << p;
      EXPECT_EQ(b.error, a.error) << p;
    }
  EXPECT_EQ(held.find("C:\\RA\\*.BBS"), disk.find("C:\\RA\\*.BBS"));
}

// While held, a directory is listed once however often it is looked in, and
// another program's change shows only once the listings are let go; the
// door's own changes show at once.
TEST(DosFs, HeldListingsAreReadOnceAndShowOthersChangesOnRelease) {
  support::TempDir tmp;
  const auto dir = tmp.path() / "RA";
  touch(dir / "CONFIG.RA");
  DosFs fs({{'C', tmp.path().string()}});
  fs.hold_listings();
  EXPECT_TRUE(fs.exists("C:\\RA\\Config.RA"));
  EXPECT_TRUE(fs.exists("C:\\RA\\CONFIG.RA"));
  EXPECT_FALSE(fs.exists("C:\\RA\\Node2.RA"));
  EXPECT_FALSE(fs.exists("C:\\RA\\PageStat.RA"));
  EXPECT_EQ(fs.listings_read(), 1u);

  touch(dir / "NODE2.RA");  // another node's message, in the middle of start-up
  touch(dir / "Node3.RA");
  EXPECT_FALSE(fs.exists("C:\\RA\\Node2.RA"));
  EXPECT_FALSE(fs.exists("C:\\RA\\NODE3.RA"));
  ASSERT_TRUE(fs.create("C:\\RA\\UserDoes.2"));
  EXPECT_TRUE(fs.exists("C:\\RA\\USERDOES.2"));
  ASSERT_TRUE(fs.remove("C:\\RA\\USERDOES.2"));
  EXPECT_FALSE(fs.exists("C:\\RA\\UserDoes.2"));

  fs.release_listings();
  EXPECT_TRUE(fs.exists("C:\\RA\\Node2.RA"));
  EXPECT_TRUE(fs.exists("C:\\RA\\NODE3.RA"));
  EXPECT_FALSE(fs.exists("C:\\RA\\UserDoes.2"));
  // Held again (another start-up of the same process): looked at anew once.
  std::filesystem::remove(dir / "NODE2.RA");
  fs.hold_listings();
  EXPECT_FALSE(fs.exists("C:\\RA\\Node2.RA"));
}

// A file moved aside keeps its bytes under a name of this process's own, its
// old name free at once, as lookups see it too; a directory or a missing file
// stays where it is.
TEST(DosFs, MoveAsideFreesTheNameOfARegularFileOnly) {
  support::TempDir tmp;
  const auto dir = tmp.path() / "MENUS";
  touch(dir / "TTMP02.MNU", "choice");
  std::filesystem::create_directories(dir / "TTMP03.MNU" / "x");
  DosFs fs({{'C', tmp.path().string()}});
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "not held");
    if (held) {
      touch(dir / "TTMP02.MNU", "choice");
      fs.hold_listings();
    }
    EXPECT_TRUE(fs.exists("C:\\Menus\\ttmp02.mnu"));  // the listing read before the move
    const std::string aside = fs.move_aside("C:\\MENUS\\TTMP02.MNU");
    EXPECT_EQ(aside, (dir / ("TTMP02.MNU.~old" + std::to_string(getpid()))).string());
    EXPECT_FALSE(fs.exists("C:\\MENUS\\TTMP02.MNU"));
    EXPECT_FALSE(fs.exists("C:\\Menus\\ttmp02.mnu"));
    EXPECT_TRUE(fs.exists(aside));
    std::ifstream in(aside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "choice");
    ASSERT_TRUE(fs.remove(aside));
  }
  EXPECT_EQ(fs.move_aside("C:\\MENUS\\TTMP03.MNU"), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "TTMP03.MNU"));
  EXPECT_EQ(fs.move_aside("C:\\MENUS\\TTMP04.MNU"), "");
}

TEST(DosFs, UnmappedDriveNamesTheSetting) {
  DosFs fs({{'C', "/tmp"}});
  auto r = fs.resolve("E:\\RA\\CONFIG.RA");
  EXPECT_EQ(r.error, platform::kDosInvalidDrive);
  // The message must tell the user which setting to correct, not just that the drive is invalid.
  EXPECT_NE(r.message.find("TAVISEL_DRIVES"), std::string::npos);
  auto o = fs.open("E:\\X", Access::read, Share::compat);
  EXPECT_FALSE(o);
  EXPECT_NE(o.message.find("TAVISEL_DRIVES"), std::string::npos);
}

TEST(DosFs, NewFilesKeepTheirSpellingInTheMatchedDirectory) {
  support::TempDir tmp;
  std::filesystem::create_directories(tmp.path() / "Menus");
  DosFs fs({{'C', tmp.path().string()}});
  // The directory is found as Menus, while the new file has no match and so keeps the capitals it
  // was given.
  auto o = fs.create("C:\\MENUS\\TTMP01.MNU");
  ASSERT_TRUE(o) << o.message;
  EXPECT_TRUE(o.file.write("ab", 2));
  EXPECT_TRUE(std::filesystem::exists(tmp.path() / "Menus" / "TTMP01.MNU"));
  // Creating again empties it.
  o = fs.create("c:\\menus\\ttmp01.mnu");
  ASSERT_TRUE(o);
  // The two bytes written before are gone. The second create ran while the first handle was still
  // open, since the assignment came after it.
  EXPECT_EQ(o.file.size(), 0u);
}

TEST(DosFs, SharingModesBecomeLocksThatSurviveOtherCloses) {
  support::TempDir tmp;
  touch(tmp.path() / "EXITINFO.BBS", "data");
  DosFs fs({{'C', tmp.path().string()}});
  // deny_all takes the file for this handle alone, among those that ask for a sharing mode.
  auto writer = fs.open("C:\\EXITINFO.BBS", Access::read_write, Share::deny_all);
  ASSERT_TRUE(writer) << writer.message;
  {
    // Another descriptor of the same file opened and closed: the lock stays.
    auto plain = fs.open("C:\\EXITINFO.BBS", Access::read, Share::compat);
    // compat asks for no lock, so it gets in despite deny_all. Its close at the end of the block
    // is the point: classic POSIX record locks would be lost when the process closes any
    // descriptor of the file.
    ASSERT_TRUE(plain);
  }
  auto reader = fs.open("C:\\EXITINFO.BBS", Access::read, Share::deny_write);
  EXPECT_FALSE(reader);
  EXPECT_EQ(reader.error, platform::kDosSharingViolation);
  // Closing the handle releases its lock, so no separate unlock is needed.
  writer.file.close();
  auto r1 = fs.open("C:\\EXITINFO.BBS", Access::read, Share::deny_write);
  auto r2 = fs.open("C:\\EXITINFO.BBS", Access::read, Share::deny_write);
  EXPECT_TRUE(r1);
  EXPECT_TRUE(r2);  // readers share
  // Both readers are still open here, and their shared locks keep an exclusive one out.
  EXPECT_FALSE(fs.open("C:\\EXITINFO.BBS", Access::read_write, Share::deny_all));
}

TEST(DosFs, MissingFilesAndWildcards) {
  support::TempDir tmp;
  touch(tmp.path() / "m" / "ONE.MUS");
  touch(tmp.path() / "m" / "two.mus");
  touch(tmp.path() / "m" / "three.txt");
  DosFs fs({{'C', tmp.path().string()}});
  auto o = fs.open("C:\\M\\NONE.MUS", Access::read, Share::deny_write);
  EXPECT_EQ(o.error, platform::kDosFileNotFound);
  // Matching ignores case, but the names come back as they are on disk, and in order.
  EXPECT_EQ(fs.find("C:\\M\\*.MUS"), (std::vector<std::string>{"ONE.MUS", "two.mus"}));
  EXPECT_EQ(fs.find("C:\\M\\*.*").size(), 3u);
  // The question mark stands for exactly one character, so three.txt doesn't match.
  EXPECT_EQ(fs.find("C:\\M\\T?O.*"), (std::vector<std::string>{"two.mus"}));
  EXPECT_TRUE(fs.find("C:\\NOWHERE\\*.*").empty());
}

TEST(DosFs, DriveMapSetting) {
  std::string error;
  auto map = DosFs::parse_drive_map("C=/srv/bbs/c/,d=/srv/d", error);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->at('C'), "/srv/bbs/c");
  EXPECT_EQ(map->at('D'), "/srv/d");
  EXPECT_FALSE(DosFs::parse_drive_map("C:/srv", error));
  EXPECT_NE(error.find("\"C:/srv\" is not of the form X=DIR"), std::string::npos) << error;
  // The caller names the setting: a message that named it too said it twice.
  EXPECT_EQ(error.find("TAVISEL_DRIVES"), std::string::npos) << error;
}

// A relative directory is the current directory's, fixed when the map is read.
TEST(DosFs, DriveMapTakesARelativeDirectoryFromTheCurrentOne) {
  support::TempDir tmp;
  std::filesystem::create_directories(tmp.path() / "bbs" / "RA");
  touch(tmp.path() / "bbs" / "RA" / "CONFIG.RA", "x");
  const std::string root = std::filesystem::canonical(tmp.path()).string();
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(tmp.path());
  std::string error;
  auto map = DosFs::parse_drive_map("C=bbs/,D=.,E=./bbs/RA", error);
  std::filesystem::current_path(before);
  ASSERT_TRUE(map) << error;
  EXPECT_EQ(map->at('C'), root + "/bbs");
  EXPECT_EQ(map->at('D'), root);
  EXPECT_EQ(map->at('E'), root + "/bbs/RA");
  EXPECT_TRUE(DosFs(*map).resolve("C:\\RA\\CONFIG.RA").exists);
}

TEST(DosFile, ReadsDosTextLines) {
  support::TempDir tmp;
  // 0x1A ends a DOS text file, so the word behind it must not come out as a fifth line.
  touch(tmp.path() / "DORINFO1.DEF", "BBS\r\nJOE\r\nSMITH\r\nCOM2\r\n\x1Atrailing");
  DosFs fs;
  // No drives are mapped: a host path is accepted directly, and its last component is matched
  // without regard to case.
  auto o = fs.open((tmp.path() / "dorinfo1.def").string(), Access::read, Share::deny_write);
  ASSERT_TRUE(o);
  std::string line;
  std::vector<std::string> lines;
  while (o.file.read_line(line, 80)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"BBS", "JOE", "SMITH", "COM2"}));
}

// Read in blocks, the lines are those read_line finds one by one: at a block's
// edge, past a long line, at a Ctrl-Z and at an end without a line end.
TEST(DosFile, ReadLinesInBlocksAsReadLineDoes) {
  const std::string long_line(5000, 'x');
  const std::string to_edge = std::string(4094, 'y') + "\r\n";  // the break at the block's end
  const std::vector<std::string> texts = {
      "",
      "BBS\r\nJOE\r\nSMITH\r\nCOM2\r\nmore\r\n",
      "A\nB\r\n\r\nCOM3",
      "A\r\nB\x1A\r\nC\r\nCOM1\r\n",
      "A\r\n\x1A",
      long_line + "\r\nB\r\nC\r\nCOM4\r\n",
      to_edge + "B\r\nC\r\nCOM2\r\n",
      to_edge + "\r\n",
      "\r",
  };
  support::TempDir tmp;
  DosFs fs;
  for (const std::string& text : texts) {
    touch(tmp.path() / "LINES.TXT", text);
    auto one = fs.open((tmp.path() / "LINES.TXT").string(), Access::read, Share::deny_none);
    auto all = fs.open((tmp.path() / "LINES.TXT").string(), Access::read, Share::deny_none);
    ASSERT_TRUE(one && all);
    std::vector<std::string> expected;
    std::string line;
    while (expected.size() < 4 && one.file.read_line(line, 80)) expected.push_back(line);
    EXPECT_EQ(all.file.read_lines(4, 80), expected) << testing::PrintToString(text.substr(0, 40));
  }
}

}  // namespace FILE_LOCAL
}  // namespace

namespace {
namespace FILE_LOCAL {

// A file put in place whole keeps the name it had (in whatever case), and
// leaves nothing else behind.
TEST(DosFs, ReplacePutsTheNewFileInPlaceWhole) {
  support::TempDir tmp;
  touch(tmp.path() / "Menus" / "ttmp01.mnu", "old");
  DosFs fs({{'C', tmp.path().string()}});
  std::string error;
  // 928 bytes replace three, so the size read back below tells the new contents from the old.
  ASSERT_TRUE(fs.replace("C:\\MENUS\\TTMP01.MNU", std::string(928, 'n'), error)) << error;
  ASSERT_TRUE(fs.replace("C:\\MENUS\\TTMP02.MNU", "new", error)) << error;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path() / "Menus"))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // A leftover helper file would show up as a third name. The existing file kept its small
  // letters, and the new one has the spelling it was given.
  EXPECT_EQ(names, (std::vector<std::string>{"TTMP02.MNU", "ttmp01.mnu"}));
  auto o = fs.open("C:\\MENUS\\TTMP01.MNU", Access::read, Share::compat);
  EXPECT_EQ(o.file.size(), 928u);

  // The directory must exist already; replace doesn't create it.
  EXPECT_FALSE(fs.replace("C:\\NO\\SUCH\\DIR\\X", "x", error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
  EXPECT_FALSE(fs.replace("Q:\\X", "x", error));
  EXPECT_NE(error.find("TAVISEL_DRIVES"), std::string::npos) << error;
}

// One side appends under a lock, creating the file when missing; the other
// reads it whole and removes it under the same lock. An append never lands
// in a file the other side has just removed: every line is read once.
TEST(DosFs, AnAppendNeverLandsInAFileJustRemoved) {
  support::TempDir tmp;
  DosFs fs({{'C', tmp.path().string()}});
  const std::string name = "C:\\NODE2.RA";
  constexpr int kLines = 10000;
  std::atomic<bool> sent_all{false};
  std::thread sender([&] {
    for (int i = 0; i < kLines; ++i) {
      platform::OpenResult open;
      while (!(open = fs.open_or_create(name, Share::deny_all))) std::this_thread::yield();
      const std::string line = std::to_string(i) + "\n";
      // The size is read under the lock, so it is still the end of the file when the line is
      // written there.
      auto size = open.file.size();
      ASSERT_TRUE(size && open.file.write_at(*size, line.data(), line.size()));
    }
    sent_all = true;
  });
  std::string taken;
  for (;;) {
    // Must be read before the open. If the flag were read after a failed open, the sender could
    // add its last line and set it in between, and the loop would end with that line unread.
    const bool last = sent_all;
    if (auto open = fs.open(name, Access::read, Share::deny_all)) {
      // All 10000 lines together are 48890 bytes, so one read into 1 MiB takes the whole file
      // however far the sender got.
      std::string text(1 << 20, '\0');
      const long got = open.file.read(text.data(), text.size());
      ASSERT_GE(got, 0);
      taken.append(text, 0, static_cast<size_t>(got));
      // Removed while the handle above still holds the lock; released first, the sender could
      // append between the read and the removal and lose that line.
      ASSERT_TRUE(fs.remove(name));
    } else if (last && !fs.exists(name)) {
      break;
    }
  }
  sender.join();
  EXPECT_EQ(std::count(taken.begin(), taken.end(), '\n'), kLines);
}

// A file opened in any mode ends up on a plain blocking descriptor with the
// access asked for: the open's no-wait flag is gone and no other flag is added.
TEST(DosFs, AnOpenFileIsABlockingDescriptorWithTheAccessAskedFor) {
  support::TempDir tmp;
  touch(tmp.path() / "PLAIN.DAT");
  DosFs fs({{'C', tmp.path().string()}});
  for (Access a : {Access::read, Access::write, Access::read_write})
    for (Share s : {Share::compat, Share::deny_write, Share::deny_all}) {
      auto r = fs.open("C:\\PLAIN.DAT", a, s);
      ASSERT_TRUE(r) << r.message;
      const int fl = fcntl(r.file.fd(), F_GETFL);
      ASSERT_GE(fl, 0);
      EXPECT_EQ(fl & (O_NONBLOCK | O_APPEND | O_ASYNC | O_DIRECT | O_NOATIME), 0);
      int mode = a == Access::read ? O_RDONLY : a == Access::write ? O_WRONLY : O_RDWR;
      // A lock needs the access that takes it: these come as read and write.
      if ((s == Share::deny_write && a == Access::write) ||
          (s == Share::deny_all && a == Access::read))
        mode = O_RDWR;
      EXPECT_EQ(fl & O_ACCMODE, mode);
      EXPECT_NE(fcntl(r.file.fd(), F_GETFD) & FD_CLOEXEC, 0);
    }
  auto c = fs.open_or_create("C:\\NEW.DAT", Share::deny_all);
  ASSERT_TRUE(c) << c.message;
  EXPECT_EQ(fcntl(c.file.fd(), F_GETFL) & O_NONBLOCK, 0);
}

// What is not a regular file in a file's place is refused at once, whatever
// the open asks for: a FIFO with no peer, a device, a directory. The opens
// run in a child so that one that blocks fails the test instead of hanging it.
TEST(DosFs, OnlyRegularFilesOpenAndNoOpenWaits) {
  support::TempDir tmp;
  const std::string fifo = (tmp.path() / "EXITINFO.BBS").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", tmp.path() / "USERON.BBS");
  std::filesystem::create_directory(tmp.path() / "TAVISEL.DAT");
  touch(tmp.path() / "PLAIN.DAT");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(5);
    DosFs fs({{'C', tmp.path().string()}});
    int refused = 0;
    for (const char* name : {"C:\\EXITINFO.BBS", "C:\\USERON.BBS", "C:\\TAVISEL.DAT"}) {
      for (Access a : {Access::read, Access::write, Access::read_write})
        for (Share s : {Share::compat, Share::deny_write, Share::deny_all}) {
          auto r = fs.open(name, a, s);
          refused += !r && r.error == platform::kDosAccessDenied &&
                     r.message.find(name + 3) != std::string::npos;
        }
      auto c = fs.open_or_create(name, Share::deny_all);
      auto t = fs.create(name);
      refused += !c && !t;
    }
    auto plain = fs.open("C:\\PLAIN.DAT", Access::read_write, Share::deny_all);
    char byte = 0;
    _exit(refused == 30 && plain && plain.file.read(&byte, 1) == 1 && byte == 'x' ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "an open blocked (status " << status << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

TEST(DosFs, DosNamesOfHostPaths) {
  // D: lies inside C:, so one host path can belong to both drives; the deeper root has to win.
  DosFs fs({{'C', "/srv/bbs"}, {'D', "/srv/bbs/files"}});
  const std::pair<const char*, const char*> cases[] = {
      {"/srv/bbs/NODE1/EXITINFO.BBS", "C:\\NODE1\\EXITINFO.BBS"},
      {"/srv/bbs/files/A/B.ZIP", "D:\\A\\B.ZIP"},  // the nearer drive
      {"/srv/bbsx/EXITINFO.BBS", "EXITINFO.BBS"},  // not inside C:
      {"/elsewhere/NODE1/EXITINFO.BBS", "EXITINFO.BBS"},
      {"C:\\RA\\EXITINFO.BBS", "C:\\RA\\EXITINFO.BBS"},  // already a DOS path
  };
  // /srv/bbsx merely begins with the same letters as /srv/bbs, so the comparison must end at a
  // slash. A path on no drive is cut to its file name.
  for (auto [host, dos] : cases) EXPECT_EQ(fs.dos_name(host), dos) << host;
}

}  // namespace FILE_LOCAL
}  // namespace

// The built door with the caller on a socket and the sysop on its console
// socket: the pop quiz's count while the sysop chats, and a caller who hangs
// up while the door waits on something else (the EMSI chat's reply, a long
// note of an animation's tune). How soon the call ends is shown on virtual
// time by the unit tests of the handshake, the music and the waiter.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "support/door_call.h"
#include "support/exitinfo_offsets.h"
#include "support/setup_fixtures.h"

namespace {
namespace FILE_LOCAL {

// The sysop's end of the console socket: keys typed into it, and the picture
// it sends read all along so that the door never waits on it.
class SysopSocket {
 public:
  bool connect_to(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
    drain_ = std::thread([this] {
      for (std::string shown; !stop_ && support::read_some(fd_, shown, 50) >= 0;) shown.clear();
    });
    return true;
  }
  ~SysopSocket() {
    stop_ = true;
    if (drain_.joinable()) drain_.join();
    if (fd_ >= 0) close(fd_);
  }
  void type(const std::string& keys) const {
    ASSERT_EQ(write(fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

 private:
  int fd_ = -1;
  std::thread drain_;
  std::atomic<bool> stop_{false};
};

class SysopToolsLine : public support::DoorCallTest {
 protected:
  void SetUp() override {
    tree.config().sysop_name("Sam Sysop");
    env["TAVISEL_CONSOLE_SOCKET"] = tree.root() + "console.sock";
  }
  // The door started and its menu drawn, the sysop on the console socket.
  void start_with_sysop() {
    start({{"TAVISEL_CONSOLE", "none"}});
    ASSERT_TRUE(read_until("Bravo")) << received;
    ASSERT_TRUE(sysop.connect_to(tree.root() + "console.sock"));
  }

  SysopSocket sysop;
};

// The sysop chats for longer than the whole countdown: the caller still has
// the seconds that were left, answers, and goes on in the menu.
TEST_F(SysopToolsLine, AChatDuringThePopQuizIsNotChargedToTheCaller) {
  tree.file("DOOR/POPQUIZ.DAT", support::setup_fixtures::quiz_record_bytes(
                                    {"Two and two?", {"Three", "Four", "Five", "Six"}, 2, {}}));
  start_with_sysop();
  sysop.type("\x1bp");  // Alt-P
  ASSERT_TRUE(read_until("Choice:")) << received;
  const size_t quiz_at = received.size();
  sysop.type(
      "\x1b"
      "c");  // Alt-C: the split-screen chat
  ASSERT_TRUE(read_until("Sam Sysop", 15000, quiz_at)) << received;
  std::this_thread::sleep_for(std::chrono::milliseconds(21000));
  const size_t chat_at = received.size();
  sysop.type("\x1b");  // Esc: the quiz's picture comes back
  ASSERT_TRUE(read_until("Choice:", 15000, chat_at)) << received;
  read_for(300);
  send("2");
  ASSERT_TRUE(read_until(" Hey! you are right! =) ", 15000, chat_at)) << received;
  EXPECT_EQ(received.find("Terminated"), std::string::npos);
  ASSERT_TRUE(read_until("Bravo", 15000, received.find(" Hey! you are right!"))) << received;
  send("\r");
  EXPECT_EQ(door->wait(), 0);
  expect_hand_off("chose A");
}

TEST_F(SysopToolsLine, AHangUpDuringTheEmsiChatRequestEndsTheCallAtOnce) {
  tree.exitinfo()
      .u8(support::exitinfo::kEmsiLogin, 1)
      .str(support::exitinfo::kEmsiCapabilities, "ZAP,CHT");
  start_with_sysop();
  sysop.type(
      "\x1b"
      "c");  // Alt-C
  ASSERT_TRUE(read_until("**EMSI_CHTF5D4\r")) << received;
  hang_up();
  EXPECT_EQ(door->wait(30000), 0);
  EXPECT_NE(log().find("Carrier lost."), std::string::npos) << log();
}

// A double-dotted whole note at tempo 32 sounds for 11.5 s.
TEST_F(SysopToolsLine, AHangUpDuringALongNoteOfTheAnimationEndsTheCallAtOnce) {
  menu.animated = 1;
  tree.file("DOOR/ANIM.ANS", "\x1b[1;33mtune\x1b[MFT32L1C..\x0e\r\n");
  support::setup_fixtures::AnimationFields animation;
  animation.menu_name = "MAIN";
  animation.bar_style = 3;
  animation.start_column = 60;
  animation.row = 20;
  animation.animation_file = "ANIM.ANS";
  tree.file("DOOR/ANIMATE.DAT", support::setup_fixtures::animation_record_bytes(animation));
  start_with_sysop();
  ASSERT_TRUE(read_until("\x1b[MFT32L1C..")) << received;
  read_for(500);  // the note sounds
  hang_up();
  EXPECT_EQ(door->wait(30000), 0);
  EXPECT_NE(log().find("Carrier lost."), std::string::npos) << log();
}

}  // namespace FILE_LOCAL
}  // namespace

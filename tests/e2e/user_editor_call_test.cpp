// The built door with the caller on a socket and the sysop's console on a
// second terminal: the sysop edits the caller's record while the caller waits.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "support/door_files.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/ra_tree.h"
#include "support/vterm_screen.h"

namespace {

using support::RaTree;
using Clock = std::chrono::steady_clock;

// Bytes read from fd into got until text shows up there; false when the time
// is up or fd closes first.
bool read_until(int fd, std::string& got, const std::string& text, int timeout_ms = 15000) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (got.find(text) == std::string::npos) {
    if (Clock::now() > end) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, static_cast<size_t>(n));
  }
  return true;
}

// Whatever comes within ms.
std::string read_for(int fd, int ms) {
  std::string got;
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

std::string screen_rows(const support::CallerTerminal& t) {
  std::string all;
  for (int r = 1; r <= t.rows(); ++r) all += t.row_text(r) + "\n";
  return all;
}

TEST(UserEditorCall, TheSysopChangesSecurityAndTimeWhileTheCallerSeesNothing) {
  RaTree tree;
  tree.exitinfo()
      .user_name("Joe Caller")
      .baud(38400)
      .attribute(8)
      .security(100)
      .time_limit(45)
      .screen_length(24)
      .menu_stack(1, "MAIN")
      .menu_pointer(1);
  tree.dorinfo_port(1);
  tree.menu("MAIN", {{"A", 7, "chose A"}});
  support::door_files::MenuFields menu;
  menu.menu_name = "MAIN";
  menu.screen_file = "MAINSCR";
  menu.bar_foreground = 15;
  menu.bar_background = 1;
  menu.entry_foreground = 7;
  menu.slots = {{'A', 10, 5, "Alpha"}};
  tree.file("DOOR/TAVISEL.DAT", support::door_files::menu_record_bytes(menu));
  tree.file("DOOR/MAINSCR.ANS", "\x1b[2J MAIN MENU\r\n");
  tree.write();

  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  support::Pty console;
  support::ProcessOptions o;
  o.argv = {TAVISEL_BINARY};
  o.env = {{"TAVISEL_DRIVES", "C=" + tree.root()},
           {"TAVISEL_HOME", tree.root() + "DOOR/"},
           {"TAVISEL_CONSOLE", console.path},
           {"TAVISEL_LINK", "fd:3"},
           {"RA", tree.ra_dir()},
           {"PATH", "/usr/bin:/bin"},
           {"TERM", "xterm"}};
  o.cwd = tree.start_dir();
  o.fds = {{3, sv[1]}};
  support::Process door(o);
  close(sv[1]);

  std::string caller_bytes, sysop_bytes;
  ASSERT_TRUE(read_until(sv[0], caller_bytes, "Alpha")) << caller_bytes;
  ASSERT_TRUE(read_until(console.master, sysop_bytes, "Alpha")) << sysop_bytes;
  support::CallerTerminal caller;
  caller.feed(caller_bytes);
  const std::string before = screen_rows(caller);

  // Alt-E, four Tabs to Security, then on to Time remaining, Esc.
  console.type(
      "\x1b"
      "e");
  ASSERT_TRUE(read_until(console.master, sysop_bytes, "Edit user")) << sysop_bytes;
  console.type(std::string(4, '\t') + "250" + std::string(30, '\t') + "99");
  console.type("\x1b");
  ASSERT_TRUE(read_until(console.master, sysop_bytes, "Save changes")) << sysop_bytes;
  console.type("Y");
  read_for(console.master, 300);

  // Nothing reached the caller meanwhile.
  const std::string during = read_for(sv[0], 300);
  EXPECT_EQ(during, "");
  caller.feed(during);
  EXPECT_EQ(screen_rows(caller), before);

  // The caller chooses; RA gets the record the sysop kept.
  ASSERT_EQ(write(sv[0], "\r", 1), 1);
  EXPECT_EQ(door.wait(), 0);
  close(sv[0]);
  const std::string exitinfo = RaTree::read(tree.exitinfo_path());
  ASSERT_EQ(exitinfo.size(), 2363u);
  EXPECT_EQ(RaTree::read_u16(tree.exitinfo_path(), support::exitinfo::kSecurity), 250);
  EXPECT_EQ(RaTree::read_u16(tree.exitinfo_path(), support::exitinfo::kTimeLimit), 99);
}

}  // namespace

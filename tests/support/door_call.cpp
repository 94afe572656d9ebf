#include "support/door_call.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "support/language_files.h"

namespace support {
namespace {
namespace FILE_LOCAL {

using Clock = std::chrono::steady_clock;

}  // namespace FILE_LOCAL
}  // namespace

int read_some(int fd, std::string& into, int wait_ms) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, wait_ms) <= 0) return 0;
  char buf[8192];
  const ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) return -1;
  into.append(buf, static_cast<size_t>(n));
  return static_cast<int>(n);
}

bool read_until(int fd, std::string& into, std::string_view text, int timeout_ms, size_t from) {
  const auto end = FILE_LOCAL::Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (into.find(text, from) == std::string::npos) {
    if (FILE_LOCAL::Clock::now() > end || read_some(fd, into, 50) < 0) return false;
  }
  return true;
}

void read_for(int fd, std::string& into, int ms) {
  const auto end = FILE_LOCAL::Clock::now() + std::chrono::milliseconds(ms);
  for (auto now = FILE_LOCAL::Clock::now(); now < end; now = FILE_LOCAL::Clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    if (read_some(fd, into, static_cast<int>(std::min<long long>(left, 50))) < 0) return;
  }
}

Environment door_env(const std::string& root, const std::string& ra) {
  return {{"TAVISEL_DRIVES", "C=" + root},
          {"TAVISEL_HOME", root + "DOOR/"},
          {"TAVISEL_CONSOLE", "none"},
          {"TAVISEL_LINK", "fd:3"},
          {"RA", ra},
          {"PATH", "/usr/bin:/bin"}};
}

DoorLine::~DoorLine() {
  if (caller >= 0) close(caller);
}

bool DoorLine::start_door(const Environment& env, const std::string& cwd) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
  struct stat st {};
  fstat(sv[1], &st);
  door_end = "socket:[" + std::to_string(st.st_ino) + "]";
  ProcessOptions o;
  o.argv = launcher;
  o.argv.push_back(TAVISEL_BINARY);
  o.env = env;
  o.cwd = cwd;
  o.fds = {{3, sv[1]}};
  if (caller >= 0) close(caller);
  caller = sv[0];
  door = std::make_unique<Process>(o);
  close(sv[1]);
  return true;
}

void DoorLine::send(std::string_view bytes) const {
  ASSERT_EQ(write(caller, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void DoorLine::hang_up() {
  if (caller >= 0) close(caller);
  caller = -1;
}

DoorCall::DoorCall() : env(door_env(tree.root(), tree.ra_dir())) {
  tree.exitinfo()
      .user_name("Joe Caller")
      .baud(38400)
      .attribute(8)  // ANSI
      .security(100)
      .time_limit(45)
      .screen_length(24)
      .menu_stack(1, "MAIN")
      .menu_pointer(1);
  tree.dorinfo_port(1);
  tree.useron({{"Joe Caller", 2}});
  entries = {{"A", 7, "chose A"}, {"B", 7, "chose B"}};
  menu.menu_name = "MAIN";
  menu.screen_file = "MAINSCR";
  menu.bar_foreground = 15;
  menu.bar_background = 1;
  menu.entry_foreground = 7;
  menu.slots = {{'A', 10, 5, "Alpha"}, {'B', 10, 6, "Bravo"}};
  screen = "\x1b[2J MAIN MENU\r\n";
  // A language whose file holds no prompts: the built-in texts, without the
  // second's pause of each missing-language warning at start-up.
  tree.file("RA/LANGUAGE.RA",
            language_ra_bytes({{"English", RaTree::dos_ra_dir() + "ENGLISH.RAL", ""}}));
  tree.file("RA/ENGLISH.RAL", ral_bytes({}));
}

DoorCall::~DoorCall() {
  // The door is gone before its tree is.
  hang_up();
  door.reset();
}

void DoorCall::write_tree() {
  tree.menu("MAIN", entries, menu_header);
  tree.file("DOOR/TAVISEL.DAT", door_files::menu_record_bytes(menu));
  tree.file("DOOR/MAINSCR.ANS", screen);
  tree.write();
}

void DoorCall::start(const Environment& extra) {
  write_tree();
  if (before_door) before_door();
  Environment all = env;
  for (const auto& [name, value] : extra) all[name] = value;
  ASSERT_TRUE(start_door(all, tree.start_dir()));
}

std::string DoorCall::long_screen() {
  std::string big = "\x1b[2J";
  while (big.size() < 2 * 1024 * 1024)
    big += "\x1b[1;33mA long screen line that keeps on coming\r\n";
  return big;
}

std::string DoorCall::numbered_paste() {
  std::string paste;
  for (int i = 0; i < 25; ++i) paste += "p" + std::to_string(10 + i) + " ";
  return paste;
}

void DoorCall::expect_numbered_paste(size_t from) const {
  size_t at = from;
  for (int i = 0; i < 25; ++i) {
    at = received.find("p" + std::to_string(10 + i), at);
    ASSERT_NE(at, std::string::npos) << i << ": " << received.substr(from);
  }
}

std::string DoorCall::log() const { return RaTree::read(tree.ra_dir() + "RA.LOG"); }

std::string DoorCall::hand_off(int node) const {
  char name[16];
  std::snprintf(name, sizeof name, "TTMP%02d.MNU", node);
  return RaTree::read(tree.menu_dir() + name);
}

void DoorCall::expect_hand_off(const std::string& chosen) const {
  const std::string ttmp = hand_off();
  ASSERT_EQ(ttmp.size(), 3 * 464u);
  EXPECT_EQ(ttmp.substr(464 + 277, chosen.size()), chosen);
}

}  // namespace support

#pragma once
// The built door on a call, as a BBS starts it: its line a socket whose other
// end the test holds as the caller, bounded reads of what it sends, and an RA
// tree set up for one caller in the menu MAIN.
//
//   struct MyCall : support::DoorCallTest {};
//   TEST_F(MyCall, DownAndEnter) {
//     start();
//     ASSERT_TRUE(read_until("Bravo")) << received;
//     send("\x1b[B\r");
//     EXPECT_EQ(door->wait(), 0);
//     expect_hand_off("chose B");
//   }
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/door_files.h"
#include "support/process.h"
#include "support/ra_tree.h"

namespace support {

// How long a test waits for an end that should come at once: long enough for
// any loaded machine, so that it catches a hang and claims no speed.
constexpr int kHangGuardMs = 30000;

using Environment = std::map<std::string, std::string>;

// Bounded reads of a descriptor, appended to `into`. read_some: one read of
// what comes within wait_ms; the number of bytes, 0 for none, -1 once fd has
// closed.
int read_some(int fd, std::string& into, int wait_ms);
// Until text shows up at `from` or later; false when the time is up or fd
// closes first.
bool read_until(int fd, std::string& into, std::string_view text, int timeout_ms = 15000,
                size_t from = 0);
// Whatever comes within ms, or up to fd's close.
void read_for(int fd, std::string& into, int ms);

// The built door's environment on a tree at root (drive C:) with RA's
// directory ra: no console, the line on descriptor 3.
Environment door_env(const std::string& root, const std::string& ra);

// The built door with one end of a socket pair as its line (descriptor 3);
// the test holds the other end as the caller's.
class DoorLine {
 public:
  DoorLine() = default;
  ~DoorLine();
  DoorLine(const DoorLine&) = delete;
  DoorLine& operator=(const DoorLine&) = delete;

  // Starts the door in cwd; false when no socket could be made.
  bool start_door(const Environment& env, const std::string& cwd);

  // What the door sends, appended to received (see the free functions).
  int read_some(int wait_ms) { return support::read_some(caller, received, wait_ms); }
  bool read_until(std::string_view text, int timeout_ms = 15000, size_t from = 0) {
    return support::read_until(caller, received, text, timeout_ms, from);
  }
  void read_for(int ms) { support::read_for(caller, received, ms); }
  // The caller's bytes, all written.
  void send(std::string_view bytes) const;
  // The caller's end closed: the carrier is gone.
  void hang_up();

  // Runs the door through this command line, the door's path last (for
  // example a shell that lowers a limit first); empty: the door itself.
  std::vector<std::string> launcher;
  int caller = -1;  // the caller's end of the line
  std::unique_ptr<Process> door;
  std::string received;
  std::string door_end;  // the door's end of the line as /proc names it
};

// A call on an RA tree of its own, Joe Caller's at 38400 bps with ANSI on node
// 1, line 2 of USERON.BBS: RA's menu MAIN with entries A and B, and the door's
// record and screen for it with the slots Alpha and Bravo. Anything may be
// changed before start(), which writes the tree.
class DoorCall : public DoorLine {
 public:
  DoorCall();
  ~DoorCall();
  DoorCall(const DoorCall&) = delete;
  DoorCall& operator=(const DoorCall&) = delete;

  // Writes the tree with the menu's files.
  void write_tree();
  // Writes the tree and starts the door, extra over env.
  void start(const Environment& extra = {});

  // A screen of 2 MiB, still being sent when the test acts; each line says
  // "long screen".
  static std::string long_screen();
  // 100 keys typed at once whose order shows: "p10 " to "p34 ".
  static std::string numbered_paste();
  // Every word of numbered_paste() in received from `from` on, in order.
  void expect_numbered_paste(size_t from) const;

  // RA's log and TTMP<node>.MNU as the door left them.
  std::string log() const;
  std::string hand_off(int node = 2) const;
  // The hand-off of a choice on node 2: the header, the chosen entry, the way back.
  void expect_hand_off(const std::string& chosen) const;

  RaTree tree;
  door_files::MenuFields menu;        // MAIN's record in TAVISEL.DAT
  std::vector<MenuEntry> entries;     // MAIN.MNU after its header
  RawImage menu_header{464};          // MAIN.MNU's header
  std::string screen;                 // MAINSCR.ANS
  Environment env;                    // the door's whole environment: door_env's
  std::function<void()> before_door;  // runs once the tree is written
};

// DoorCall as a test fixture.
class DoorCallTest : public ::testing::Test, public DoorCall {};

}  // namespace support

// play standing in for RA: the temporary menu carried out, the menu stack in
// the caller record, and the demo served on a loopback port.
#include "play.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "demo.h"
#include "support/door_call.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/ra_tree.h"
#include "support/served_demo.h"
#include "support/temp_dir.h"
#include "support/vterm_screen.h"

namespace {
namespace FILE_LOCAL {

using support::ExitInfoImage;
using support::MenuEntry;

// A caller record from raw bytes, and its menu stack read back at the offsets.
CallerRecord record_of(const ExitInfoImage& image) {
  CallerRecord r;
  std::copy_n(image.bytes.data(), CallerRecord::kSize, reinterpret_cast<char*>(r.bytes.data()));
  return r;
}
std::string stack_entry(const CallerRecord& r, int i) {
  size_t off = 1311 + 9 * static_cast<size_t>(i);
  return std::string(reinterpret_cast<const char*>(&r.bytes[off + 1]), r.bytes[off]);
}

// tavisel-setup console --follow on the pseudo-terminal, as a sysop's second terminal.
support::ProcessOptions follower(const support::Pty& pty, const std::string& path) {
  support::ProcessOptions o;
  o.argv = {TAVISEL_SETUP_BINARY, "console", "--follow", path};
  o.env = {{"PATH", "/usr/bin:/bin"}};
  o.fds = {{0, pty.slave}, {1, pty.slave}, {2, pty.slave}};
  return o;
}

int stack_pointer(const CallerRecord& r) { return r.bytes[support::exitinfo::kMenuPointer]; }

std::string menu_file(const std::vector<MenuEntry>& records) {
  std::string out;
  for (const MenuEntry& e : records) out += support::menu_record_bytes(e);
  return out;
}

const MenuEntry kHeader{"", 0, "", "Main menu: "};
// The door's last entry: back to the menu the caller came from.
MenuEntry way_back(const std::string& menu) { return {"\x01", 1, menu, ";"}; }

TEST(Play, HandOffFileNameCarriesTheNodeInTwoDigitsAtLeast) {
  EXPECT_EQ(setup::hand_off_file_name(1), "TTMP01.MNU");
  EXPECT_EQ(setup::hand_off_file_name(12), "TTMP12.MNU");
  EXPECT_EQ(setup::hand_off_file_name(120), "TTMP120.MNU");
}

// Commentary is broken at spaces into lines shorter than the screen, a
// continuing line indented as its first.
TEST(Play, CommentaryIsWrappedAtSpaces) {
  struct Case {
    std::string text;
    size_t width;
    std::string wrapped;
  };
  const Case cases[] = {
      {"", 80, ""},
      {"one two three", 8, "one two\nthree"},
      {"  The door wrote in RA's log: a b", 20, "  The door wrote in\n  RA's log: a b"},
      {"a abcdefghijkl b", 8, "a\nabcdefghijkl\nb"},
      {"a b\nc d", 80, "a b\nc d"},
      {"RA hands \"Demo Caller\" to", 16, "RA hands \"Demo\nCaller\" to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(setup::wrap_words(c.text, c.width), c.wrapped);
  }
}

TEST(Play, MenuNameIsTheDataFirstWordUpperCasedToEightCharacters) {
  EXPECT_EQ(setup::menu_name_in("files"), "FILES");
  EXPECT_EQ(setup::menu_name_in("  doors /F=1"), "DOORS");
  EXPECT_EQ(setup::menu_name_in("longmenuname"), "LONGMENU");
  EXPECT_EQ(setup::menu_name_in("   "), "");
}

TEST(Play, MenuStackAsRaKeepsIt) {
  ExitInfoImage image;
  image.menu_stack(1, "MAIN").menu_stack(2, "DOORS").menu_pointer(2);
  CallerRecord r = record_of(image);

  setup::ra_goto_menu(r, "FILES");  // replaces the current menu
  EXPECT_EQ(stack_pointer(r), 2);
  EXPECT_EQ(stack_entry(r, 2), "FILES");
  EXPECT_EQ(stack_entry(r, 1), "MAIN");

  EXPECT_TRUE(setup::ra_gosub_menu(r, "SYSOP"));  // on top
  EXPECT_EQ(stack_pointer(r), 3);
  EXPECT_EQ(stack_entry(r, 3), "SYSOP");
  EXPECT_EQ(setup::menu_stack_text(r), "1 MAIN, 2 FILES, 3 SYSOP (current)");

  EXPECT_TRUE(setup::ra_return_from_gosub(r));
  EXPECT_EQ(stack_pointer(r), 2);
  EXPECT_EQ(setup::current_menu(r), "FILES");

  setup::ra_goto_menu_clearing_stack(r, "MAIN");
  EXPECT_EQ(stack_pointer(r), 1);
  EXPECT_EQ(stack_entry(r, 1), "MAIN");
  EXPECT_EQ(stack_entry(r, 2), "");
  EXPECT_FALSE(setup::ra_return_from_gosub(r));  // nothing below the bottom
  EXPECT_EQ(stack_pointer(r), 1);
}

TEST(Play, MenuStackEdges) {
  ExitInfoImage full;
  full.menu_pointer(50).menu_stack(50, "TOP");
  CallerRecord r = record_of(full);
  EXPECT_FALSE(setup::ra_gosub_menu(r, "MORE"));  // no room: the top place is taken
  EXPECT_EQ(stack_pointer(r), 50);
  EXPECT_EQ(stack_entry(r, 50), "MORE");

  ExitInfoImage broken;
  broken.menu_pointer(0);
  CallerRecord b = record_of(broken);
  setup::ra_goto_menu(b, "MAIN");  // a pointer outside 1-50 starts the stack afresh
  EXPECT_EQ(stack_pointer(b), 1);
  EXPECT_EQ(stack_entry(b, 1), "MAIN");
}

class CarryOut : public ::testing::Test {
 protected:
  CarryOut() { image.menu_stack(1, "MAIN").menu_pointer(1); }
  setup::RaOutcome carry_out(const std::vector<MenuEntry>& records) {
    record = record_of(image);
    return setup::carry_out_hand_off(menu_file(records), record);
  }
  std::string words(const setup::RaOutcome& o) {
    std::string all;
    for (const auto& s : o.steps) all += s.words + "\n";
    return all;
  }
  ExitInfoImage image;
  CallerRecord record;
};

TEST_F(CarryOut, GotoMenuReplacesTheCurrentMenuAndStopsThere) {
  auto o = carry_out({kHeader, {"\x01", 1, "files", "File areas"}, way_back("MAIN")});
  EXPECT_EQ(o.end, setup::RaOutcome::End::menu);
  EXPECT_EQ(o.menu, "FILES");
  EXPECT_EQ(stack_entry(record, 1), "FILES");
  EXPECT_EQ(stack_pointer(record), 1);
  EXPECT_NE(
      words(o).find("It holds 1 entry for the caller's choice, then the way back to \"MAIN\""),
      std::string::npos)
      << words(o);
  EXPECT_NE(words(o).find("RA goes to the menu \"FILES\"."), std::string::npos);
}

TEST_F(CarryOut, EntriesThatStayInTheMenuRunInOrderThenTheWayBack) {
  auto o = carry_out({kHeader,
                      {"\x01", 5, "FILES", "List"},
                      {"\x01", 7, "C:\\DOORS\\LEGEND.BAT *N", "Legend"},
                      way_back("MAIN")});
  ASSERT_EQ(o.steps.size(), 4u) << words(o);
  EXPECT_EQ(o.steps[1].text_file, "FILES");
  EXPECT_NE(o.steps[2].words.find("runs the external program \"C:\\DOORS\\LEGEND.BAT *N\""),
            std::string::npos);
  EXPECT_NE(o.steps[3].words.find("goes back to the menu \"MAIN\""), std::string::npos);
  EXPECT_EQ(o.menu, "MAIN");
  EXPECT_EQ(stack_entry(record, 1), "MAIN");
}

TEST_F(CarryOut, GosubPushesAndWhatFollowsIsNotRun) {
  image.menu_stack(1, "DOORS");
  auto o = carry_out({kHeader, {"\x01", 2, "SYSOP", ""}, way_back("DOORS")});
  EXPECT_EQ(o.menu, "SYSOP");
  EXPECT_EQ(stack_pointer(record), 2);
  EXPECT_EQ(stack_entry(record, 1), "DOORS");
  EXPECT_EQ(o.steps.size(), 2u);
}

TEST_F(CarryOut, LogOffEndsTheCall) {
  // The caller's own goodbye entry, and the fallback of a run without a choice.
  auto chosen = carry_out({kHeader, {"\x01", 9, "", "Goodbye"}, way_back("MAIN")});
  EXPECT_EQ(chosen.end, setup::RaOutcome::End::log_off);
  auto fallback = carry_out({kHeader, {"\x01", 9, "", ";"}});
  EXPECT_EQ(fallback.end, setup::RaOutcome::End::log_off);
  EXPECT_NE(words(fallback).find("ended without a choice"), std::string::npos);
  EXPECT_EQ(stack_entry(record, 1), "MAIN");
}

TEST_F(CarryOut, NoEntryOrADamagedFileShowsTheMenuAgain) {
  for (const std::string& bytes :
       {std::string(), menu_file({kHeader}), menu_file({kHeader}).substr(0, 300)}) {
    record = record_of(image);
    auto o = setup::carry_out_hand_off(bytes, record);
    EXPECT_EQ(o.end, setup::RaOutcome::End::menu);
    EXPECT_EQ(o.menu, "MAIN");
  }
  auto no_match = carry_out({kHeader, way_back("MAIN")});
  EXPECT_NE(words(no_match).find("No RA entry has the key"), std::string::npos) << words(no_match);
  EXPECT_EQ(no_match.menu, "MAIN");
}

TEST(Play, MenuRunsTheDoorWhenAnAtOnceEntryRunsTavisel) {
  EXPECT_TRUE(
      setup::menu_runs_door(menu_file({kHeader, {"\x01", 7, "C:\\DOOR\\Tavisel.exe", ""}})));
  EXPECT_FALSE(setup::menu_runs_door(menu_file({kHeader, {"D", 7, "C:\\DOOR\\TAVISEL.EXE", ""}})));
  EXPECT_FALSE(setup::menu_runs_door(menu_file({{"\x01", 7, "C:\\DOOR\\TAVISEL.EXE", ""}})));
  EXPECT_FALSE(setup::menu_runs_door(menu_file({kHeader, {"\x01", 7, "C:\\GAMES\\LORD.BAT", ""}})));
}

#if defined(TAVISEL_SETUP_BINARY)

uint64_t now_ms() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

using support::read_until;

// A local call needs a terminal for the door's console: a process without
// one is told so; one whose words go to a pipe (scripts/demo | tee log) plays
// on its controlling terminal. The tree is named relative to the current
// directory, as "tavisel-setup demo bbs" prints it.
TEST(Play, ALocalCallPlaysOnTheControllingTerminalWithARelativeTree) {
  support::TempDir tmp;
  ASSERT_TRUE(setup::write_demo_tree(tmp.path().string() + "/bbs").ok());
  support::ProcessOptions o;
  o.argv = {"/usr/bin/setsid", "-w",          TAVISEL_SETUP_BINARY, "play", "bbs/",
            "--door",          TAVISEL_BINARY};
  o.env = {{"PATH", "/usr/bin:/bin"}};
  o.cwd = tmp.path().string();
  support::RunResult alone = support::run_process(o);
  EXPECT_EQ(alone.exit_code, setup::kExitFailed);
  EXPECT_NE(alone.err.find("a local call needs a terminal"), std::string::npos) << alone.err;

  support::Pty pty;
  pty.set_size(25, 80);
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  o.argv.insert(o.argv.begin() + 1, "-c");  // the terminal on 0 becomes the controlling one
  o.env["TERM"] = "xterm";
  o.fds = {{0, pty.slave}, {1, out[1]}, {2, out[1]}};
  support::Process play(o);
  close(out[1]);
  std::string said, screen;
  ASSERT_TRUE(read_until(out[0], said, "Press Enter to call the BBS", 10000)) << said;
  pty.type("\r");
  EXPECT_TRUE(read_until(pty.master, screen, "Goodbye", 15000)) << screen.size();
  pty.type("\x1bq");  // Alt-Q: back to RA, whose fallback logs the caller off
  EXPECT_TRUE(read_until(out[0], said, "the call is over.", 15000)) << said;
  EXPECT_NE(said.find("The door has ended (exit code 0)"), std::string::npos) << said;
  EXPECT_EQ(play.wait(10000), 0) << said;
  close(out[0]);
}

using support::ServedDemo;

TEST(PlayServe, OneCallOnLoopbackEndsWhenTheCallerCloses) {
  ServedDemo demo;
  ASSERT_GT(demo.port, 0) << demo.log;
  int caller = demo.call();
  std::string screen;
  EXPECT_TRUE(read_until(caller, screen, "Goodbye, log off", 15000)) << screen.size();
  EXPECT_TRUE(std::filesystem::exists(demo.root + "NODE2/EXITINFO.BBS"));  // the call's own node
  EXPECT_NE(screen.find("\xff\xfb\x01"), std::string::npos);  // telnet: the door echoes
  close(caller);

  EXPECT_TRUE(read_until(demo.out[0], demo.log, "line 2: the call has ended", 15000)) << demo.log;
  EXPECT_FALSE(std::filesystem::exists(demo.root + "NODE2"));
  std::string useron = support::RaTree::read(demo.root + "RA/USERON.BBS");
  ASSERT_GE(useron.size(), 2 * 214u);
  EXPECT_EQ(useron[214], 0);  // line 2 is free again
  EXPECT_EQ(useron[0], 0);    // and nobody is on the local line while the demo is served

  demo.server->signal(SIGINT);
  EXPECT_EQ(demo.server->wait(10000), 0);
  EXPECT_TRUE(read_until(demo.out[0], demo.log, "Stopped.", 1000)) << demo.log;
  useron = support::RaTree::read(demo.root + "RA/USERON.BBS");
  EXPECT_EQ(useron.substr(1, 11), "Demo Caller");  // back for a local call
}

TEST(PlayServe, ATreeNamedRelativelyServesItsCalls) {
  ServedDemo demo({}, true);
  ASSERT_GT(demo.port, 0) << demo.log;
  int caller = demo.call();
  std::string screen;
  EXPECT_TRUE(read_until(caller, screen, "Goodbye, log off", 15000)) << screen;
  EXPECT_TRUE(read_until(demo.out[0], demo.log, demo.root + "sockets/node2.sock", 1000))
      << demo.log;
  close(caller);
}

// RA's words between the door's runs fit a caller's 80 columns, broken at
// spaces.
TEST(PlayServe, CommentaryIsWrappedToTheCallersScreen) {
  ServedDemo demo;
  std::string screen;
  const int caller = demo.call_into_main(screen);
  ASSERT_GE(caller, 0);
  ASSERT_EQ(write(caller, "D", 1), 1);
  ASSERT_TRUE(read_until(caller, screen, "run the door again in DOORS", 15000));
  const size_t from = screen.rfind("The door has ended");
  const size_t to = screen.rfind("Press Enter");
  ASSERT_NE(from, std::string::npos);
  ASSERT_LT(from, to);
  const std::string words = screen.substr(from, to - from);
  std::string joined;
  for (size_t at = 0; at < words.size();) {
    size_t end = words.find("\r\n", at);
    if (end == std::string::npos) end = words.size();
    const std::string line = words.substr(at, end - at);
    EXPECT_LT(line.size(), 80u) << line;
    joined += line.substr(std::min(line.find_first_not_of(' '), line.size())) + " ";
    at = end + 2;
  }
  EXPECT_NE(joined.find("each run at once (hot key Ctrl-A):"), std::string::npos) << words;
  close(caller);
}

// With the character set left to the terminal type, the door asks the
// caller's client for it: an xterm gets the box lines as UTF-8, a BBS
// terminal as code page 437, and the server says which it was.
TEST(PlayServe, TheCharacterSetFollowsTheClientsTerminalType) {
  struct Case {
    const char* type;
    bool utf8;
  } cases[] = {{"xterm-256color", true}, {"ANSI", false}};
  ServedDemo demo({"--charset", "auto"});
  ASSERT_GT(demo.port, 0) << demo.log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    int caller = demo.call();
    std::string screen;
    ASSERT_TRUE(read_until(caller, screen, "\xff\xfd\x18", 10000)) << screen;  // DO TERMINAL-TYPE
    const std::string answer =
        "\xff\xfb\x18\xff\xfa\x18" + std::string(1, '\0') + c.type + "\xff\xf0";
    ASSERT_EQ(write(caller, answer.data(), answer.size()), ssize_t(answer.size()));
    ASSERT_TRUE(read_until(caller, screen, "Goodbye, log off", 15000)) << screen.size();
    // Said while the door's first run goes on, not only once it ends.
    EXPECT_TRUE(read_until(
        demo.out[0], demo.log,
        std::string("terminal type ") + (c.utf8 ? "XTERM-256COLOR: UTF-8" : "ANSI: CP437"), 5000))
        << demo.log;
    EXPECT_EQ(screen.find("\xE2\x95\x90") != std::string::npos, c.utf8);  // a double line
    EXPECT_EQ(screen.find('\xCD') != std::string::npos, !c.utf8);
    // The call's next run of the door keeps the character set the first chose.
    ASSERT_EQ(write(caller, "D", 1), 1);
    ASSERT_TRUE(read_until(caller, screen, "run the door again in DOORS", 15000));
    EXPECT_NE(screen.find("\x1b[0m\x1b[2J\x1b[H\r\nThe door has ended"), std::string::npos)
        << "RA's words on a clear screen";
    const size_t second_run = screen.size();
    ASSERT_EQ(write(caller, "\r", 1), 1);
    ASSERT_TRUE(read_until(caller, screen, "Back to the main menu", 15000));
    const std::string doors = screen.substr(second_run);
    EXPECT_EQ(doors.find("\xE2\x95\x90") != std::string::npos, c.utf8);
    EXPECT_EQ(doors.find('\xCD') != std::string::npos, !c.utf8);
    EXPECT_EQ(demo.log.find("terminal type "), demo.log.rfind("terminal type ")) << demo.log;
    close(caller);
    EXPECT_TRUE(read_until(demo.out[0], demo.log, "the call has ended", 15000)) << demo.log;
    demo.log.clear();
  }
}

// The terminal type is the one thing of its own a caller puts in the server's
// log: whatever the client sends as its name (escape sequences, line ends,
// bytes above 127, any length), the log gets one short line of printable
// characters, and no line the caller made up.
TEST(PlayServe, AClientsTerminalTypeCannotForgeOrFloodTheServersLog) {
  ServedDemo demo({"--charset", "auto"});
  ASSERT_GT(demo.port, 0) << demo.log;
  int caller = demo.call();
  std::string screen;
  ASSERT_TRUE(read_until(caller, screen, "\xff\xfd\x18", 10000)) << screen;  // DO TERMINAL-TYPE
  const std::string name = "ansi\x1b[2J\x1b]0;owned\x07\r\nline 9: forged\xff\xff\xe9" +
                           std::string(3000, 'x');  // 0xFF doubled, as telnet sends it
  const std::string answer = "\xff\xfb\x18\xff\xfa\x18" + std::string(1, '\0') + name + "\xff\xf0";
  ASSERT_EQ(write(caller, answer.data(), answer.size()), ssize_t(answer.size()));
  ASSERT_TRUE(read_until(caller, screen, "Goodbye, log off", 15000)) << screen.size();
  ASSERT_TRUE(read_until(demo.out[0], demo.log, ": CP437\n", 5000)) << demo.log;
  const size_t at = demo.log.find("line 2: terminal type ");
  ASSERT_NE(at, std::string::npos) << demo.log;
  const std::string line = demo.log.substr(at, demo.log.find('\n', at) - at);
  EXPECT_LE(line.size(), 80u) << line;
  EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c < 127; }))
      << line;
  EXPECT_EQ(demo.log.find("\nline 9"), std::string::npos) << demo.log;
  close(caller);
}

// Every served call has a sysop's console: the server names the command that
// watches it, and tavisel-setup console in a second terminal shows the
// caller's screen with the status line, turns its pages and hangs up.
TEST(PlayServe, ACallIsTakenOverFromASecondTerminal) {
  ServedDemo demo({"--charset", "cp437"});
  std::string screen;
  const int caller = demo.call_into_main(screen);
  ASSERT_GE(caller, 0);
  const std::string path = demo.root + "sockets/node2.sock";
  EXPECT_TRUE(read_until(
      demo.out[0], demo.log,
      "watch and take over the call with: " TAVISEL_SETUP_BINARY " console --follow " + path + "\n",
      5000))
      << demo.log;

  support::Pty pty;
  pty.set_size(25, 80);
  support::Process sysop(follower(pty, path));  // as the server says
  support::CallerTerminal term;
  std::string said;
  // Row 0: any of the caller's rows 1-23.
  auto row_has = [&](int row, const std::string& text) {
    for (int r = row ? row : 1; r <= (row ? row : 23); ++r)
      if (term.row_text(r).find(text) != std::string::npos) return true;
    return false;
  };
  auto shows = [&](int row, const std::string& text) {
    uint64_t end = now_ms() + 10000;
    while (!row_has(row, text)) {
      const size_t had = said.size();
      if (now_ms() > end || support::read_some(pty.master, said, 50) < 0) return false;
      term.feed_utf8(std::string_view(said).substr(had));
    }
    return true;
  };
  ASSERT_TRUE(shows(24, "[Line: 2]")) << term.row_text(24);
  EXPECT_TRUE(shows(0, "Goodbye, log off"));  // the caller's menu above it
  EXPECT_NE(said.find("Ctrl-] detaches"), std::string::npos);
  pty.type("\x1bOQ");  // F2
  EXPECT_TRUE(shows(24, "Voice#")) << term.row_text(24);
  pty.type("\x1bh");  // Alt-H
  EXPECT_TRUE(read_until(demo.out[0], demo.log, "line 2: the call has ended", 15000)) << demo.log;
  // All nodes' sockets share one directory, which stays: the call's end is
  // what ends the follower, said once.
  const std::string ended = "The call at " + path + " has ended; stopped following (" + demo.root +
                            "sockets/node2.call is gone).";
  EXPECT_TRUE(read_until(pty.master, said, ended, 10000)) << said;
  EXPECT_EQ(sysop.wait(10000), 0);
  EXPECT_EQ(said.find(ended), said.rfind(ended)) << said;
  EXPECT_NE(support::RaTree::read(demo.root + "RA/RA.LOG").find("Carrier lost."),
            std::string::npos);
  close(caller);
}

// A menu choice ends the door's run, not the call: the follower attaches to
// the call's next run by itself; the server's end ends the call and the
// follower, which says why once.
TEST(PlayServe, AFollowerStaysThroughTheCallsRunsAndEndsWithTheServer) {
  ServedDemo demo({"--charset", "cp437"});
  std::string screen;
  const int caller = demo.call_into_main(screen);
  ASSERT_GE(caller, 0);
  const std::string path = demo.root + "sockets/node2.sock";

  support::Pty pty;
  pty.set_size(25, 80);
  support::Process sysop(follower(pty, path));
  support::CallerTerminal term;
  std::string said;
  size_t fed = 0;
  auto shows = [&](const std::string& text) {
    uint64_t end = now_ms() + 15000;
    for (;;) {
      term.feed_utf8(std::string_view(said).substr(fed));
      fed = said.size();
      for (int r = 1; r <= 24; ++r)
        if (term.row_text(r).find(text) != std::string::npos) return true;
      if (now_ms() > end || support::read_some(pty.master, said, 50) < 0) return false;
    }
  };
  ASSERT_TRUE(shows("Goodbye, log off"));
  ASSERT_EQ(write(caller, "D", 1), 1);  // DOORS: RA's part between two runs of the door
  ASSERT_TRUE(read_until(caller, screen, "run the door again in DOORS", 15000));
  EXPECT_TRUE(read_until(pty.master, said, "waiting for its next run", 10000)) << said;
  const size_t waited = said.size();
  ASSERT_EQ(write(caller, "\r", 1), 1);
  EXPECT_TRUE(shows("Legend of the Lightbar")) << said.substr(waited);  // DOORS, in the next run
  EXPECT_EQ(said.find("stopped following"), std::string::npos) << said;
  EXPECT_EQ(said.find("Stopped following"), std::string::npos) << said;

  demo.server->signal(SIGINT);
  EXPECT_EQ(demo.server->wait(10000), 0);
  EXPECT_EQ(sysop.wait(10000), 0);
  support::read_some(pty.master, said, 200);
  // Whichever the follower saw first: the call's marker or the sockets' directory gone.
  const size_t first = std::min(said.find("stopped following"), said.find("Stopped following"));
  ASSERT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find("topped following", first + 2), std::string::npos) << said;
  close(caller);
}

// A served door has no terminal of its own: Alt-J from a watcher runs the
// shell on a pseudo-terminal relayed to that watcher, its keys in and its
// screen out, and the door's picture comes back after it.
TEST(PlayServe, AWatchersShellRunsOnATerminalRelayedToIt) {
  ServedDemo demo({"--charset", "cp437"});
  std::string screen;
  const int caller = demo.call_into_main(screen);
  ASSERT_GE(caller, 0);
  int watcher = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = demo.root + "sockets/node2.sock";
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(connect(watcher, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::string seen;
  ASSERT_TRUE(read_until(watcher, seen, "[Line: 2]", 10000)) << seen.size();
  const size_t before_shell = seen.size();
  ASSERT_EQ(write(watcher, "\x1bj", 2), 2);  // Alt-J
  EXPECT_TRUE(read_until(caller, screen, "please hold on", 10000)) << screen;
  // The shell starts on a clear screen and prompts ("$ ", or "# " for root).
  ASSERT_TRUE(read_until(watcher, seen, "\x1b[0m\x1b[2J\x1b[H", 10000, before_shell))
      << seen.size();
  const size_t cleared = seen.find("\x1b[0m\x1b[2J\x1b[H", before_shell);
  EXPECT_TRUE(read_until(watcher, seen, " ", 10000, cleared + 11)) << seen.substr(cleared);
  const std::string typed = "echo relay-$((6*7)); tty\r";
  ASSERT_EQ(write(watcher, typed.data(), typed.size()), ssize_t(typed.size()));
  size_t from = seen.size();
  EXPECT_TRUE(read_until(watcher, seen, "relay-42\r\n/dev/pts/", 10000, from)) << seen.substr(from);
  // The watcher's window changes (as tavisel-setup console reports it): the
  // shell's terminal takes the new size, nothing is typed.
  const std::string resized = "\x1b[8;30;100tstty size\r";
  ASSERT_EQ(write(watcher, resized.data(), resized.size()), ssize_t(resized.size()));
  from = seen.size();
  EXPECT_TRUE(read_until(watcher, seen, "30 100\r\n", 10000, from)) << seen.substr(from);
  ASSERT_EQ(write(watcher, "exit\r", 5), 5);
  from = seen.size();
  EXPECT_TRUE(read_until(watcher, seen, "Goodbye, log off", 10000, from)) << seen.substr(from);
  EXPECT_TRUE(read_until(caller, screen, "The sysop is back.", 10000)) << screen;
  // The call goes on: the watcher's keys are the sysop's again.
  ASSERT_EQ(write(watcher, "\x1bOQ", 3), 3);  // F2
  from = seen.size();
  EXPECT_TRUE(read_until(watcher, seen, "Voice#", 10000, from)) << seen.substr(from);
  close(watcher);
  close(caller);
}

// The demo as a caller goes through it: MAIN keeps a still bar, and each of
// its animated menus (one per bar style) moves while it waits for a key.
TEST(PlayServe, TheDemosAnimatedMenusMove) {
  ServedDemo demo({"--charset", "cp437"});
  ASSERT_GT(demo.port, 0) << demo.log;
  int caller = demo.call();
  std::string got;
  // How many different pictures (characters and colours) the caller's screen shows, seen every 100
  // ms for 800 ms; the screen as drawn since the menu came up.
  auto pictures = [&] {
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
      support::read_for(caller, got, 100);
      support::CallerTerminal term;
      term.feed(got);
      std::string picture;
      for (int row = 1; row <= 24; ++row) picture += support::row_look(term, row);
      seen.insert(picture);
    }
    return seen.size();
  };
  struct Step {
    const char* key;  // what takes the caller there from the menu before
    const char* label;
    bool animated;
  } steps[] = {
      {"", "Goodbye, log off", false},
      {"F", "List the files", true},  // scrolling text
      {"Q", "Goodbye, log off", false},
      {"M", "Write a message", true},  // wave
      {"X", "Goodbye, log off", false},
      {"D", "Correspondence chess", true},    // ANSI animation file
      {"S", "Return (end the gosub)", true},  // pulse
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    got.clear();
    if (*s.key) {
      // The door hands off; play, as RA, carries it out and runs the door again.
      ASSERT_EQ(write(caller, s.key, 1), 1);
      ASSERT_TRUE(read_until(caller, got, "Press Enter to run the door again", 15000)) << got;
      got.clear();
      ASSERT_EQ(write(caller, "\r", 1), 1);
    }
    ASSERT_TRUE(read_until(caller, got, s.label, 15000)) << got.size() << demo.log;
    if (s.animated)
      EXPECT_GE(pictures(), 3u);
    else
      EXPECT_EQ(pictures(), 1u);
  }
  close(caller);
  EXPECT_TRUE(read_until(demo.out[0], demo.log, "the call has ended", 15000)) << demo.log;
}

// A door that ends on a refusal says why in RA's log; play passes it on.
TEST(PlayServe, TheDoorsReasonComesFromItsLogLine) {
  ServedDemo demo({"--charset", "cp437"});
  ASSERT_GT(demo.port, 0) << demo.log;
  std::string dat = support::RaTree::read(demo.root + "DOOR/TAVISEL.DAT");
  ASSERT_GT(dat.size(), 5u);
  dat.replace(1, 4, "GONE");  // the first record, MAIN's, under another name
  std::ofstream(demo.root + "DOOR/TAVISEL.DAT", std::ios::binary | std::ios::trunc) << dat;
  int caller = demo.call();
  std::string screen;
  EXPECT_TRUE(
      read_until(caller, screen, "The door wrote in RA's log: Menu MAIN isnt set up", 15000))
      << screen.substr(screen.size() > 400 ? screen.size() - 400 : 0);
  close(caller);
}

// A process's state letter and parent from /proc, or nullopt when it is gone.
struct ProcState {
  char state;
  pid_t parent;
};
std::optional<ProcState> proc_state(pid_t pid) {
  // A plain read: a process that ends between the open and the read gives
  // ESRCH, which a file stream throws on.
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buf[512];
  const ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  if (n <= 0) return std::nullopt;
  const std::string stat(buf, static_cast<size_t>(n));
  const size_t at = stat.rfind(") ");  // the name in brackets may hold anything
  if (at == std::string::npos || stat.size() < at + 3) return std::nullopt;
  return ProcState{stat[at + 2], static_cast<pid_t>(std::atoi(stat.c_str() + at + 4))};
}

// The processes a process has started and not yet seen end.
std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> pids;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::atoi(name.c_str());
    if (auto s = proc_state(pid); s && s->parent == parent && s->state != 'Z') pids.push_back(pid);
  }
  return pids;
}

// Whether a process has ended: gone, or a zombie that nobody has reaped yet.
bool has_ended(pid_t pid) {
  auto s = proc_state(pid);
  return !s || s->state == 'Z';
}

// scripts/demo --serve and its server end together, whichever of them is
// stopped, and the demo tree goes with them.
TEST(DemoScript, TheServedDemoAndItsServerEndTogether) {
  const std::string build = std::filesystem::path(TAVISEL_SETUP_BINARY).parent_path().string();
  for (const bool stop_the_script : {true, false}) {
    SCOPED_TRACE(stop_the_script ? "SIGTERM to the script" : "SIGTERM to the server");
    support::TempDir tmp;
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    support::ProcessOptions o;
    o.argv = {std::string(TAVISEL_SOURCE_DIR) + "/scripts/demo", "--serve", "0"};
    o.env = {
        {"PATH", "/usr/bin:/bin"}, {"TMPDIR", tmp.path().string()}, {"TAVISEL_DEMO_BUILD", build}};
    o.fds = {{1, out[1]}};
    support::Process script(o);
    close(out[1]);
    std::string log;
    ASSERT_TRUE(read_until(out[0], log, "Ctrl-C stops.\n", 15000)) << log;
    const std::vector<pid_t> started = children_of(script.pid());
    ASSERT_EQ(started.size(), 1u) << log;
    const pid_t server = started[0];
    if (stop_the_script)
      script.signal(SIGTERM);
    else
      ASSERT_EQ(kill(server, SIGTERM), 0);
    EXPECT_EQ(script.wait(10000), 0);
    const uint64_t deadline = now_ms() + 5000;
    while (!has_ended(server) && now_ms() < deadline) usleep(20000);
    EXPECT_TRUE(has_ended(server)) << "the server outlived the script";
    if (!has_ended(server)) kill(server, SIGKILL);
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << "the demo tree is left behind";
    close(out[0]);
  }
}

#endif

}  // namespace FILE_LOCAL
}  // namespace

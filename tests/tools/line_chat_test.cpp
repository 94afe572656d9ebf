// Line chat: the shared line, its wrap, the capture log, and what the caller
// can and cannot do with it.
#include "tools/line_chat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bbs/hot_key_state.h"
#include "bbs/hot_keys.h"
#include "bbs/status_line.h"
#include "door.h"
#include "platform/pc_keys.h"
#include "support/bbs_fixture.h"
#include "support/chat_script.h"
#include "support/key_bytes.h"
#include "support/screen_text.h"
#include "support/started_door.h"
#include "support/temp_dir.h"
#include "term/idle_wait.h"

namespace {
namespace FILE_LOCAL {

using support::ChatScript;
using support::Terminal;
using tools::ChatResult;

using support::kCtrlA;
using support::kCtrlS;
using support::kEsc;
const std::string kLogClosed = "\xFE Logfile closed.";

std::unique_ptr<support::TestDoor> chat_door(Terminal terminal = Terminal::plain) {
  auto t = support::make_started_door(terminal);
  (*t)->layer.chat_start_text = "Chat begins";
  (*t)->layer.chat_end_text = "Chat ends";
  (*t)->record.set_user_name("Joe Caller");
  return t;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The log's lines after its four header lines.
std::vector<std::string> logged_text(const std::filesystem::path& path) {
  std::vector<std::string> lines = lines_of(read_file(path));
  EXPECT_GE(lines.size(), 4u);
  if (lines.size() < 4) return {};
  return {lines.begin() + 4, lines.end()};
}

// Rows 1-23: the chat's part of the screen.
std::string screen_text(const Door& door) { return support::screen_text(door.screen, 1, 23); }

std::string erased(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += "\b \b";
  return out;
}

TEST(LineChat, WrapsAtTheSeventyNinthCharacter) {
  const std::string a70(70, 'a');
  struct Case {
    const char* what;
    std::string typed;
    std::vector<std::string> logged;  // the log, the line left at the end last
    std::string sent_after;           // what the caller got once the line was full
  } cases[] = {
      {"no space and no dash: the line ends and is not logged",
       std::string(79, 'x') + "yz",
       {"yz"},
       std::string(79, 'x') + "\r\nyz"},
      {"the partial word after a space moves on",
       a70 + " bcdefghij",
       {a70 + " ", "bcdefghij"},
       "bcdefghi" + erased(8) + "\r\nbcdefghij"},
      {"a dash is a place to break too",
       a70 + "-bcdefghi",
       {a70 + "-", "bcdefghi"},
       "bcdefghi" + erased(8) + "\r\nbcdefghi"},
      {"the 79th character a space: nothing to carry",
       std::string(78, 'c') + " d",
       {std::string(78, 'c') + " ", "d"},
       std::string(78, 'c') + " \r\nd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support::TempDir dir;
    const auto log = dir.path() / "chat.log";
    auto t = chat_door();
    ChatScript(*t).sysop(kCtrlA).sysop(log.string() + "\r").sysop(c.typed).sysop(kEsc);
    EXPECT_EQ(tools::line_chat(**t, tools::chat_kind(**t)), ChatResult::ended);
    EXPECT_EQ(logged_text(log), c.logged);
    EXPECT_NE(t->link->sent.find(c.sent_after), std::string::npos) << t->link->sent;
  }
}

TEST(LineChat, EnterEndsALineForBothPartiesAndBackspaceTakesBack) {
  support::TempDir dir;
  const auto log = dir.path() / "chat.log";
  auto t = chat_door();
  ChatScript(*t)
      .sysop(kCtrlA)
      .sysop(log.string() + "\r")
      .sysop("Hello\bo ")
      .caller("there\r")
      .sysop("\b\b\bxx\r")  // one backspace too many on an empty line does nothing
      .sysop("\r")
      .sysop("bye")
      .sysop(kEsc);
  EXPECT_EQ(tools::line_chat(**t, tools::chat_kind(**t)), ChatResult::ended);
  EXPECT_EQ(logged_text(log), (std::vector<std::string>{"Hello there", "xx", "", "bye"}));
  EXPECT_NE(screen_text(**t).find("Hello there\n"), std::string::npos);
  const std::string sent = t->link->sent;
  EXPECT_EQ(sent.substr(0, 17), "\r\n\r\nChat begins\r\n");
  EXPECT_EQ(sent.substr(sent.size() - 13), "\r\nChat ends\r\n");
}

TEST(LineChat, ColoursFollowWhoeverTyped) {
  auto t = chat_door(Terminal::avatar);
  ChatScript(*t).sysop("a").caller("b").caller("c").sysop("d").sysop(kEsc);
  tools::line_chat(**t, tools::chat_kind(**t));
  // AVATAR colour codes: 22 1 attribute.
  const std::string light_red = support::bytes({22, 1, 12}), cyan = support::bytes({22, 1, 3});
  const std::string sent = t->link->sent;
  EXPECT_NE(sent.find(light_red + "a" + cyan + "bc" + light_red + "d"), std::string::npos);
}

// What the sysop's view holds when a hot key is pressed in the chat.
platform::TextScreen seen_in_chat;
void look_at_screen(Door& door) { seen_in_chat = door.screen; }

std::string status_text(const platform::TextScreen& s, int line) {
  std::string text;
  for (int col = 1; col <= 80; ++col) text += static_cast<char>(s.status_at(col, line).ch);
  return text;
}

// The sysop's upper status row each time a hot key is pressed in the chat.
std::vector<std::string> status_seen;
void note_status_row(Door& door) { status_seen.push_back(status_text(door.screen, 1)); }
const std::string kLookAtStatus = support::pc(pc_key::kAltY);

std::string row(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The hint is the sysop's: it is on the view's status rows, shown for the
// chat even where the page hides them, and the page comes back after.
TEST(LineChat, TheHintIsOnTheSysopsStatusRowsAlone) {
  const std::string hint = "\xFE Press ^A for capture, or ^S for splitscreen chat.";
  for (int page : {1, bbs::kHiddenPage}) {
    SCOPED_TRACE(page);
    auto t = chat_door(Terminal::ansi);
    bbs::redraw_status_page(**t, page);
    const platform::TextScreen before = (*t)->screen;
    (*t)->hot->hot_key_table[pc_key::kAltX] = look_at_screen;
    ChatScript(*t).sysop("hi\r").sysop(support::pc(pc_key::kAltX)).sysop(kEsc);
    tools::line_chat(**t, tools::chat_kind(**t));
    EXPECT_EQ(status_text(seen_in_chat, 1).substr(0, hint.size()), hint);
    EXPECT_TRUE(seen_in_chat.status_line_shown);
    EXPECT_EQ(screen_text(**t).find("Press ^A"), std::string::npos);
    // The chat's first line is where the caller has it: after the two empty
    // lines and the start text.
    EXPECT_EQ(support::screen_text(seen_in_chat, 4, 4).substr(0, 2), "hi");
    EXPECT_EQ((*t)->screen.status_line_shown, page != bbs::kHiddenPage);
    EXPECT_EQ(status_text((*t)->screen, 1), status_text(before, 1));
  }
}

// A hot key's prompt in the chat takes the status rows for its answer only:
// the chat's hint comes back after it, not the page, and the rows stay shown.
TEST(LineChat, AHotKeysPromptGivesTheHintBack) {
  const std::string hint = "\xFE Press ^A for capture, or ^S for splitscreen chat.";
  struct Case {
    uint8_t scan;
    void (*handler)(Door&);
    std::string answer;
  } cases[] = {
      {pc_key::kAltO, bbs::hk_paging, kEsc},
      {pc_key::kAltS, bbs::hk_security, "7\r"},
  };
  for (const Case& c : cases) {
    for (int page : {1, bbs::kHiddenPage}) {
      SCOPED_TRACE(std::to_string(c.scan) + " page " + std::to_string(page));
      auto t = chat_door(Terminal::ansi);
      bbs::redraw_status_page(**t, page);
      const platform::TextScreen before = (*t)->screen;
      (*t)->hot->hot_key_table[c.scan] = c.handler;
      (*t)->hot->hot_key_table[pc_key::kAltX] = look_at_screen;
      ChatScript(*t)
          .sysop("hi\r")
          .sysop(support::pc(c.scan))
          .sysop(c.answer)
          .sysop(support::pc(pc_key::kAltX))
          .sysop(kEsc);
      tools::line_chat(**t, tools::chat_kind(**t));
      EXPECT_EQ(status_text(seen_in_chat, 1).substr(0, hint.size()), hint);
      EXPECT_TRUE(seen_in_chat.status_line_shown);
      EXPECT_EQ((*t)->screen.status_line_shown, page != bbs::kHiddenPage);
      if (c.scan == pc_key::kAltS) {
        EXPECT_EQ((*t)->record.security(), 7);
        // The page drawn at the chat's end shows the new level.
        if (page == 1) {
          EXPECT_NE(status_text((*t)->screen, 2).find("Security: 7 "), std::string::npos);
        }
      } else {
        EXPECT_EQ(status_text((*t)->screen, 1), status_text(before, 1));
      }
    }
  }
}

// F10 in the chat hides the status rows; a note or prompt that comes after
// shows them again, so the sysop never types the log's name blind.
TEST(LineChat, APromptAfterF10InTheChatIsSeen) {
  auto t = chat_door(Terminal::ansi);
  bbs::redraw_status_page(**t, 1);
  ChatScript(*t).sysop(support::pc(pc_key::kF10)).sysop(kCtrlA);
  // The hang-up ends the call with the prompt still up.
  t->link->drop_carrier_at(t->clock->monotonic_ms() + 2000);
  EXPECT_EQ(bbs_test::end_code([&] { tools::line_chat(**t, tools::chat_kind(**t)); }), 0);
  EXPECT_EQ((*t)->record.status_line(), bbs::kHiddenPage);  // the page the sysop chose
  EXPECT_TRUE((*t)->screen.status_line_shown);
  EXPECT_EQ(status_text((*t)->screen, 1), row("\xFE Logfilename: _", 80));
}

TEST(LineChat, CtrlSStandsOnlyWhereAFullScreenChatCanBeHeld) {
  struct Case {
    const char* what;
    Terminal terminal;
    std::string capabilities;
    ChatResult result;
  } cases[] = {
      {"plain caller", Terminal::plain, "", ChatResult::ended},
      {"ANSI caller", Terminal::ansi, "", ChatResult::switch_mode},
      {"AVATAR caller", Terminal::avatar, "", ChatResult::switch_mode},
      {"plain caller with EMSI chat", Terminal::plain, "zmo,cht,", ChatResult::switch_mode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = chat_door(c.terminal);
    if (!c.capabilities.empty()) {
      (*t)->record.set_emsi_login(true);
      (*t)->record.set_emsi_capabilities(c.capabilities);
    }
    // The caller's Ctrl-S and Esc do nothing in any case.
    ChatScript(*t).caller(kCtrlS).caller(kEsc).pause(200).sysop(kCtrlS).sysop(kEsc);
    EXPECT_EQ(tools::line_chat(**t, tools::chat_kind(**t)), c.result);
  }
}

// Text codes and control characters typed by either party stay text: nothing
// reaches the caller or the local screen as a code or a command.
TEST(LineChat, CodesTypedInTheChatDoNotAct) {
  auto t = chat_door(Terminal::ansi);
  // The caller's Ctrl-A would be the sysop's log key: it is a key of its own.
  const std::string codes =
      "`a79:`S\x0b"
      "F\x06"
      "A\x18"
      "rm\x16\x0c\x19";
  ChatScript(*t)
      .caller(codes + "\x01")
      .caller(
          "\x1b"
          "[2J")
      .pause(200)
      .sysop(codes)
      .sysop(kEsc);
  tools::line_chat(**t, tools::chat_kind(**t));
  const std::string sent = t->link->sent;
  EXPECT_EQ(sent.find("\x1b[2J"), std::string::npos);
  for (char c : {'\x0b', '\x06', '\x18', '\x16', '\x0c', '\x19', '`'})
    EXPECT_EQ(sent.find(c), std::string::npos) << int(c);
  const std::string screen = screen_text(**t);
  // Whatever the caller's ESC sequence was taken for, it cleared nothing.
  const size_t first = screen.find("a79:SFArm");
  ASSERT_NE(first, std::string::npos) << screen;
  EXPECT_NE(screen.find("a79:SFArm", first + 1), std::string::npos) << screen;
}

TEST(LineChat, CaptureLogOpensAppendsAndReports) {
  support::TempDir dir;
  const auto existing = dir.path() / "old.log", fresh = dir.path() / "new.log";
  { std::ofstream(existing, std::ios::binary) << "earlier chat\r\n"; }
  struct Case {
    const char* what;
    std::string typed_name;
    std::string message;
    std::filesystem::path file;
    std::string kept;  // what the file starts with
  } cases[] = {
      {"an existing file is appended to", "  " + existing.string() + " ",
       "\xFE Appending to existing logfile.", existing,
       "earlier chat\r\n\r\n\xFE Logfile opened at "},
      {"a new file is created", fresh.string(), "\xFE Logfile created.", fresh,
       "\r\n\xFE Logfile opened at "},
      {"only blanks", "   ", "\xFE CANCELED", {}, ""},
      {"a directory that does not exist",
       (dir.path() / "no" / "x.log").string(),
       "\xFE Error creating file.",
       {},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = chat_door();
    status_seen.clear();
    (*t)->hot->hot_key_table[pc_key::kAltY] = note_status_row;
    ChatScript(*t)
        .sysop(kCtrlA)
        .sysop(c.typed_name + "\r")
        .sysop(kLookAtStatus)
        .sysop("hi")
        .sysop(kEsc);
    tools::line_chat(**t, tools::chat_kind(**t));
    // On a remote call the prompt, the name and the notes are on the sysop's
    // status row alone: the local screen keeps the caller's picture.
    ASSERT_EQ(status_seen.size(), 1u);
    EXPECT_EQ(status_seen[0], row(c.message, 80));
    const std::string screen = screen_text(**t);
    EXPECT_EQ(screen.find("\xFE"), std::string::npos) << screen;
    EXPECT_EQ(t->link->sent.find("Logfilename"), std::string::npos);
    EXPECT_EQ(t->console.str(), "");
    if (c.file.empty()) continue;
    const std::string text = read_file(c.file);
    EXPECT_EQ(text.substr(0, c.kept.size()), c.kept);
    const std::vector<std::string> lines = lines_of(text.substr(text.find("\xFE Logfile opened")));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "\xFE Logfile opened at 14:30:00 on 22-Dec-26");
    EXPECT_EQ(lines[1], "\xFE Chatting with user: Joe Caller");
    EXPECT_EQ(lines[2], std::string(79, '\xC4'));
    EXPECT_EQ(lines[3], "hi");  // the line still open when the chat ends
  }
}

// The typed name is echoed on the status row alone, its end where it is
// longer than the row; a local call types it and reads the notes on the local
// screen.
TEST(LineChat, TheLogNameIsTypedOnTheStatusRowOfARemoteCall) {
  support::TempDir dir;
  const std::string name = (dir.path() / "chat.log").string();
  const std::string longer = (dir.path() / std::string(100, 'n')).string();
  struct Case {
    std::string typed, row_shows;
  } cases[] = {
      {"", row("\xFE Logfilename: _", 80)},
      {name + "q\b", row("\xFE Logfilename: " + name + "_", 80)},
      {longer, "\xFE Logfilename: " + longer.substr(longer.size() - 64) + "_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto t = chat_door();
    ChatScript(*t).sysop(kCtrlA).sysop(c.typed);
    // The hang-up ends the call with the prompt still up.
    t->link->drop_carrier_at(t->clock->monotonic_ms() + 2000);
    EXPECT_EQ(bbs_test::end_code([&] { tools::line_chat(**t, tools::chat_kind(**t)); }), 0);
    EXPECT_EQ(status_text((*t)->screen, 1), c.row_shows);
    EXPECT_TRUE((*t)->screen.status_line_shown);
    EXPECT_EQ(screen_text(**t).find("\xFE"), std::string::npos);
  }

  auto t = chat_door();
  status_seen.clear();
  (*t)->hot->hot_key_table[pc_key::kAltY] = note_status_row;
  ChatScript(*t)
      .sysop(kCtrlA)
      .sysop(name + "\r")
      .sysop(kCtrlA)
      .sysop(kLookAtStatus)
      .sysop(kCtrlA)
      .sysop("\r")
      .sysop(kLookAtStatus)
      .sysop(kEsc);
  tools::line_chat(**t, tools::chat_kind(**t));
  ASSERT_EQ(status_seen.size(), 2u);
  EXPECT_EQ(status_seen[0], row(kLogClosed, 80));
  EXPECT_EQ(status_seen[1], row("\xFE CANCELED", 80));
  EXPECT_EQ(lines_of(read_file(name)).size(), 5u);
  EXPECT_EQ(screen_text(**t).find("\xFE"), std::string::npos);

  auto local = chat_door();
  (*local)->call.local_mode = true;
  ChatScript(*local)
      .sysop(kCtrlA)
      .sysop(name + "\r")
      .sysop(kCtrlA)
      .sysop(kCtrlA)
      .sysop("\r")
      .sysop(kEsc);
  tools::line_chat(**local, tools::chat_kind(**local));
  const std::string screen = screen_text(**local);
  for (const std::string& note : {"\xFE Logfilename: " + name, std::string("\xFE Appending"),
                                  kLogClosed, std::string("\xFE CANCELED")})
    EXPECT_NE(screen.find(note), std::string::npos) << note << "\n" << screen;
}

// The sysop's log name is read with the caller's keys left waiting, but the
// line is watched all the same.
TEST(LineChat, AHangUpAtTheLogNamePromptEndsTheCall) {
  auto t = chat_door();
  ChatScript(*t).sysop(kCtrlA).sysop("half");
  t->link->drop_carrier_at(t->clock->monotonic_ms() + 2000);
  EXPECT_EQ(bbs_test::end_code([&] { tools::line_chat(**t, tools::chat_kind(**t)); }), 0);
  EXPECT_LE(t->clock->monotonic_ms(), 2000u + term::kUnwatchedLineLookMs);
}

TEST(LineChat, CtrlAClosesTheLogAndAFailedWriteClosesItToo) {
  support::TempDir dir;
  const auto log = dir.path() / "chat.log";
  auto t = chat_door();
  // Closed with the line so far, opened again in the same chat.
  ChatScript(*t)
      .sysop(kCtrlA)
      .sysop(log.string() + "\r")
      .sysop("one")
      .sysop(kCtrlA)
      .sysop("\r")
      .sysop(kCtrlA)
      .sysop(log.string() + "\r")
      .sysop("two\r")
      .sysop(kEsc);
  tools::line_chat(**t, tools::chat_kind(**t));
  const std::vector<std::string> lines = lines_of(read_file(log));
  // The Enter after "one" came while the log was closed.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[4], "one");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6].substr(0, 20), "\xFE Logfile opened at ");
  EXPECT_EQ(lines[9], "two");
  EXPECT_EQ(lines[10], "");

  // Closed in mid-line and opened again: the log gets the rest of the line only.
  support::TempDir again_dir;
  const auto again = again_dir.path() / "chat.log";
  auto t2 = chat_door();
  ChatScript(*t2)
      .sysop(kCtrlA)
      .sysop(again.string() + "\r")
      .sysop("one")
      .sysop(kCtrlA)
      .sysop(" two")
      .sysop(kCtrlA)
      .sysop(again.string() + "\r")
      .sysop(" three\r")
      .sysop(kEsc);
  tools::line_chat(**t2, tools::chat_kind(**t2));
  const std::vector<std::string> again_lines = lines_of(read_file(again));
  ASSERT_EQ(again_lines.size(), 11u);
  EXPECT_EQ(again_lines[4], "one");
  EXPECT_EQ(again_lines[9], " two three");
  EXPECT_EQ(again_lines[10], "");

  // A device that is always full: the log is closed at the first line and the
  // sysop learns why; the chat goes on.
  auto full = chat_door();
  status_seen.clear();
  (*full)->hot->hot_key_table[pc_key::kAltY] = note_status_row;
  ChatScript(*full)
      .sysop(kCtrlA)
      .sysop("/dev/full\r")
      .sysop("hello\r")
      .sysop(kLookAtStatus)
      .sysop(kEsc);
  EXPECT_EQ(tools::line_chat(**full, tools::chat_kind(**full)), ChatResult::ended);
  ASSERT_EQ(status_seen.size(), 1u);
  EXPECT_EQ(status_seen[0], row("\xFE Writing to the logfile failed; logfile closed.", 80));
  EXPECT_EQ(screen_text(**full).find("\xFE"), std::string::npos);
  EXPECT_NE(full->link->sent.find("hello\r\n"), std::string::npos);
}

}  // namespace FILE_LOCAL
}  // namespace

// The chat's entry: which chat the caller gets, what the chat leaves behind,
// and the repaint that gives the caller the screen back.
#include "tools/chat.h"

#include <gtest/gtest.h>

#include "bbs/hot_key_state.h"
#include "bbs/hot_keys.h"
#include "door.h"
#include "platform/pc_keys.h"
#include "support/call_fixture.h"
#include "support/chat_script.h"
#include "support/key_bytes.h"
#include "support/started_door.h"
#include "support/vterm_screen.h"
#include "term/keys.h"
#include "term/std_output.h"
#include "tools/chat_state.h"

namespace {
namespace FILE_LOCAL {

using support::ChatScript;
using support::Terminal;
using tools::ChatKind;

using support::kCtrlS;
using support::kEsc;
const std::string kAltC = support::pc(pc_key::kAltC);

// The kind of chat and the wish for full screen are two separate answers: holding Shift leaves the
// kind at split but turns full screen off. An empty VokaChat sets no limit; otherwise it must name
// the caller's own mode, in either case of letters. "CHT" counts only together with an EMSI
// log-on.
TEST(ChatKind, FromTheCallersTerminalAndTheVokaChatSetting) {
  struct Case {
    const char* what;
    Terminal terminal;
    bool emsi_login;
    std::string capabilities;
    std::string voka_chat;
    bool shift;
    ChatKind kind;
    bool full_screen;
  } cases[] = {
      {"plain", Terminal::plain, false, "", "", false, ChatKind::line, false},
      {"ANSI", Terminal::ansi, false, "", "", false, ChatKind::split, true},
      {"AVATAR", Terminal::avatar, false, "", "", false, ChatKind::split, true},
      {"EMSI chat overrides ANSI", Terminal::ansi, true, "ZAP,cht", "", false, ChatKind::emsi,
       true},
      {"EMSI without chat", Terminal::ansi, true, "ZAP,HYD", "", false, ChatKind::split, true},
      {"CHT without an EMSI log-on", Terminal::plain, false, "CHT", "", false, ChatKind::line,
       false},
      {"Shift held", Terminal::ansi, false, "", "", true, ChatKind::split, false},
      {"VokaChat AVT, ANSI caller", Terminal::ansi, false, "", "avt", false, ChatKind::split,
       false},
      {"VokaChat ANS, ANSI caller", Terminal::ansi, false, "", "ans,avt", false, ChatKind::split,
       true},
      {"VokaChat AVT, AVATAR caller", Terminal::avatar, false, "", "AVT", false, ChatKind::split,
       true},
      {"VokaChat EMSI, EMSI caller", Terminal::plain, true, "CHT", "emsi", false, ChatKind::emsi,
       true},
      {"VokaChat ANS, EMSI caller without ANSI", Terminal::plain, true, "CHT", "ANS", false,
       ChatKind::emsi, false},
      {"VokaChat cannot make line chat full-screen", Terminal::plain, false, "", "ANS,AVT,EMSI",
       false, ChatKind::line, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = support::make_started_door(c.terminal);
    (*t)->record.set_emsi_login(c.emsi_login);
    (*t)->record.set_emsi_capabilities(c.capabilities);
    EXPECT_EQ(tools::chat_kind(**t), c.kind);
    // The expected kind is passed in, not the one just computed, so a wrong answer from chat_kind
    // does not also upset this check.
    EXPECT_EQ(tools::full_screen_wanted(**t, c.kind, c.voka_chat, c.shift), c.full_screen);
  }
}

// Cells of the local screen, written straight in.
void put(Door& door, int column, int row, std::string_view text, uint8_t attr) {
  // The column just counts up and nothing wraps, so the text must fit on its row. Going through
  // uint8_t keeps bytes above 127 from turning negative.
  for (char ch : text) door.screen.put(column++, row, {static_cast<uint8_t>(ch), attr});
}

TEST(RepaintScreen, CutsTheScreenIntoRunsOfCodes) {
  auto t = support::make_started_door(Terminal::ansi);
  Door& door = **t;
  // "Hi" fills columns 1 and 2 and the blanks run to column 42, so the expected text jumps over
  // them with `g43,1: instead of sending 40 spaces.
  put(door, 1, 1, "Hi" + std::string(40, ' ') + "there", 7);
  // Twenty times X, which is character 88, in colour 0x1E, which is 30: expected as `a30:`d88,20:.
  put(door, 1, 2, std::string(20, 'X'), 0x1E);
  // Shows where runs begin: four b's are still sent as they are, but five c's (character 99)
  // become `d99,5:.
  put(door, 1, 3, "aaabbbbccccc   ", 7);
  put(door, 16, 3, std::string(10, ' '), 0x17);  // blanks on blue are written
  // A backtick opens a text code, so each one is sent doubled: these six arrive as twelve, and the
  // thirteenth in the expected text belongs to the `g1,4: that follows.
  put(door, 26, 3, "``````", 7);
  put(door, 32, 3, std::string(1, '\x16'), 7);  // an AVATAR command byte
  put(door, 80, 23, "Z", 7);                    // never written: it could scroll
  // The cursor place and the colour last sent are what the repaint must restore at its end; 0x1E
  // shows up there as `a30:.
  door.screen.set_cursor_absolute(12, 5);
  door.term.sent_attribute = 0x1E;
  // Text codes off: what the repaint writes reaches the caller as it stands.
  door.codes.text_codes_enabled = false;
  tools::repaint_screen(door);
  const std::string sent = t->link->sent;
  const std::string rows_1_to_3 =
      "`a7:Hi`g43,1:there`g1,2:`g1,1:`y2:"
      "`a30:`d88,20:`a7:`g1,3:`g1,1:`y3:"
      "aaabbbb`d99,5:   `a23:`d32,10:`a7:`````````````g1,4:`g1,1:`y4:";
  EXPECT_NE(sent.find(rows_1_to_3), std::string::npos) << sent;
  // A missing clear fails here as well, since npos is larger than any position found.
  EXPECT_LT(sent.find("\x1b[2J"), sent.find("`a7:"));
  const std::string end = "`g80,23:`a30:`g12,5:";
  EXPECT_EQ(sent.substr(sent.size() - end.size()), end);
}

// Through the text codes, the caller's terminal gets the local picture back.
TEST(RepaintScreen, GivesTheCallerTheLocalScreen) {
  for (Terminal terminal : {Terminal::ansi, Terminal::avatar}) {
    auto t = support::make_started_door(terminal);
    Door& door = **t;
    for (int row = 1; row <= 23; ++row) {
      // The row number doubles as the attribute, so no two rows share a colour for this text.
      put(door, 1, row, "row " + std::to_string(row), static_cast<uint8_t>(row));
      // Lengths from 1 to 23 cover both short stretches sent as they are and runs sent as a repeat
      // code.
      put(door, 30, row, std::string(static_cast<size_t>(row), '\xB1'), 0x4E);
      // Looks like a text code but is screen content, so it must come back as these four
      // characters.
      put(door, 70, row, "`x1:", 0x07);
    }
    put(door, 1, 24, "status", 0x70);
    door.screen.set_cursor_absolute(40, 10);
    door.term.sent_attribute = 0x1F;
    // A copy, because the repaint also draws on the local screen and would otherwise be compared
    // with itself.
    const platform::TextScreen before = door.screen;
    tools::repaint_screen(door);
    for (int row = 1; row <= 23; ++row)
      for (int column = 1; column <= 80; ++column)
        ASSERT_TRUE(support::same_look(door.screen.at(column, row), before.at(column, row)))
            << column << "," << row;
    EXPECT_EQ(door.screen.cursor_column(), 40);
    EXPECT_EQ(door.screen.cursor_row(), 10);
    EXPECT_EQ(door.screen.attribute, 0x1F);
    // The emulated caller's terminal is fed for ANSI only; for AVATAR the checks on the local
    // screen have to do.
    if (terminal != Terminal::ansi) continue;
    support::CallerTerminal caller;
    caller.feed(t->link->sent);
    EXPECT_EQ(support::screen_differences(caller, door.screen, 1, 23), "");
    EXPECT_EQ(caller.cursor_column(), 40);
    EXPECT_EQ(caller.cursor_row(), 10);
  }
}

// What a hot key pressed during the chat finds.
struct Probe {
  // Kept in a global because a hot key handler is a plain function that is given nothing but the
  // door.
  bool called = false, in_chat = false, time_frozen = false;
} probe;

void probe_key(Door& door) { probe = {true, door.chat->in_chat, door.call.time_frozen}; }

constexpr uint8_t kProbeKey = pc_key::kAltX;

// Starts a call in which the sysop can open a chat, with a known text on the screen and a probe on
// a hot key. Tests call start_chat_call first, then queue keys in a ChatScript, and let
// run_to_key_after_chat play them.
class SysopChat : public call_test::CallTest {
 protected:
  void start_chat_call(uint8_t attribute = 0x08) {
    // The caller's record and the configuration are filled in before start(), the door's own
    // fields after it. The chat request is set so that a test can see the chat clear it.
    tree.exitinfo().attribute(attribute).wants_chat(true);
    tree.config().sysop_name("The Sysop");
    start(19200);
    door().layer.chat_start_text = "Chat begins";
    door().hot->hot_key_table[kProbeKey] = probe_key;
    // The probe outlives a single test, so an earlier result has to be wiped.
    probe = {};
    term::std_write(door(), "`a14:The menu as it was`g5,6:");
  }
  // The chat runs inside the key poll; the key after it ends the test.
  void run_to_key_after_chat(ChatScript& script) {
    // Reading one key runs everything queued before it: Alt-C opens the chat inside the poll, and
    // the read returns with the first key the chat did not take. Getting anything but q means the
    // chat ended too early.
    script.sysop("q");
    EXPECT_EQ(term::read_key(door()), 'q');
  }
};

TEST_F(SysopChat, LeavesTheScreensTheTimeAndTheHotKeysAsTheyWere) {
  start_chat_call();
  const platform::TextScreen before = door().screen;
  const uint16_t time_limit = door().record.time_limit();
  // A second Alt-C inside the chat is ignored: one Esc ends it all.
  ChatScript script(*td_);
  script.sysop(kAltC).sysop("hello").caller("hi").sysop(kAltC).sysop(support::pc(kProbeKey));
  // Five minutes of chat; a key each minute keeps the inactivity watch quiet.
  for (int minute = 0; minute < 5; ++minute) script.pause(60 * 1000).sysop(".");
  script.sysop(kEsc);
  run_to_key_after_chat(script);
  EXPECT_TRUE(probe.called);
  EXPECT_TRUE(probe.in_chat);
  EXPECT_TRUE(probe.time_frozen);
  EXPECT_FALSE(door().chat->in_chat);
  EXPECT_FALSE(door().call.time_frozen);
  EXPECT_FALSE(door().record.wants_chat());
  EXPECT_EQ(door().record.time_limit(), time_limit);
  // Up and Down must lead to the time handlers once the chat is over, or the sysop could no longer
  // change the caller's time with them.
  EXPECT_EQ(door().hot->hot_key_table[pc_key::kUp], bbs::hk_more_time);
  EXPECT_EQ(door().hot->hot_key_table[pc_key::kDown], bbs::hk_less_time);
  EXPECT_NE(sent().find("hello"), std::string::npos);  // it was a split-screen chat
  EXPECT_NE(sent().find("The Sysop"), std::string::npos);
  for (int row = 1; row <= 23; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_TRUE(support::same_look(door().screen.at(column, row), before.at(column, row)))
          << column << "," << row;
  support::CallerTerminal caller;
  // The terminal is fed everything sent since the call began, so it ends up with what the caller
  // really sees, not just with the last repaint.
  caller.feed(sent());
  EXPECT_EQ(support::screen_differences(caller, door().screen, 1, 23), "");
  EXPECT_EQ(caller.row_text(1).substr(0, 18), "The menu as it was");
  EXPECT_EQ(caller.cursor_column(), 5);
  EXPECT_EQ(caller.cursor_row(), 6);
}

TEST_F(SysopChat, AnExternalChatCommandStandsInForTheBuiltInChats) {
  struct Case {
    const char* what;
    uint8_t shift;
    bool emsi;
    bool runs;
  } cases[] = {
      {"Alt-C", 0, false, true},
      {"Alt-Shift-C (left Shift)", platform::kShiftLeft, false, false},
      {"Alt-Shift-C (right Shift)", platform::kShiftRight, false, false},
      {"Alt-Ctrl-C is no Shift", platform::kShiftCtrl | platform::kShiftAlt, false, true},
      {"an EMSI chat caller", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a call of its own, so the fixture is taken down and set up again inside the
    // one test. The settings must follow SetUp and come before start_chat_call.
    TearDown();
    SetUp();
    // The blanks around the command are dropped and *N is replaced, which gives the arguments
    // chatter, -n and 1.
    tree.config().external_chat("  chatter -n *N ");
    start_chat_call(0);  // a plain caller: the built-in chat is the line chat
    door().record.set_emsi_login(c.emsi);
    door().record.set_emsi_capabilities("CHT");
    td_->keyboard->shift = c.shift;
    ChatScript script(*td_);
    script.sysop(kAltC);
    // A built-in chat needs an Esc to end. The 40 seconds outlast the unanswered EMSI request, so
    // that Esc reaches the line chat that follows it.
    if (!c.runs) script.pause(40 * 1000).sysop(kEsc);
    run_to_key_after_chat(script);
    // Stops the test on a mismatch, because runs[0] is read next.
    ASSERT_EQ(runner_->runs.size(), c.runs ? 1u : 0u);
    if (c.runs) {
      EXPECT_EQ(runner_->runs[0].argv, (std::vector<std::string>{"chatter", "-n", "1"}));
      EXPECT_EQ(sent().find("Chat begins"), std::string::npos);
    } else {
      EXPECT_NE(sent().find("Chat begins"), std::string::npos);
    }
    EXPECT_FALSE(door().call.time_frozen);
  }
}

TEST_F(SysopChat, CtrlSSwitchesBetweenLineAndFullScreenChat) {
  // VokaChat names AVATAR only: an ANSI caller starts in the line chat.
  env["VokaChat"] = "avt";
  start_chat_call();
  ChatScript script(*td_);
  // The first Ctrl-S goes from line chat to split screen, the second goes back, and Esc then ends
  // the line chat.
  script.sysop(kAltC).sysop(kCtrlS).sysop(kCtrlS).sysop(kEsc);
  run_to_key_after_chat(script);
  const std::string s = sent();
  // The start text marks a line chat and the sysop's name a split-screen one, so their positions
  // in the sent bytes give the order of the chats. If the first find fails, npos + 1 wraps to 0
  // and the search is still valid; the assertions below then report it.
  const size_t line = s.find("Chat begins"), split = s.find("The Sysop"),
               line_again = s.find("Chat begins", line + 1);
  ASSERT_NE(line, std::string::npos);
  ASSERT_NE(split, std::string::npos);
  ASSERT_NE(line_again, std::string::npos);
  EXPECT_LT(line, split);
  EXPECT_LT(split, line_again);
}

TEST_F(SysopChat, ARefusedEmsiChatFallsBack) {
  for (uint8_t attribute : {0x08, 0x00}) {
    SCOPED_TRACE(attribute ? "ANSI: split-screen" : "plain: line chat");
    TearDown();
    SetUp();
    start_chat_call(attribute);
    door().record.set_emsi_login(true);
    door().record.set_emsi_capabilities("ZAP,CHT");
    ChatScript script(*td_);
    // The caller never answers. Three requests ten seconds apart take about 30 seconds, so after
    // 40 the fallback chat is running.
    script.sysop(kAltC).pause(40 * 1000);
    // A plain caller's line chat has nothing to switch to once EMSI is refused.
    if (attribute == 0) script.sysop(kCtrlS);
    script.sysop(kEsc);
    run_to_key_after_chat(script);
    const std::string s = sent();
    size_t requests = 0;
    for (size_t at = s.find("**EMSI_CHTF5D4\r"); at != std::string::npos;
         at = s.find("**EMSI_CHTF5D4\r", at + 1))
      ++requests;
    // Three in all: the plain caller's Ctrl-S must not start a new round of requests.
    EXPECT_EQ(requests, 3u);
    EXPECT_EQ(s.find("The Sysop") != std::string::npos, attribute != 0);
    EXPECT_EQ(s.find("Chat begins") != std::string::npos, attribute == 0);
    // For the ANSI caller the inner find gives npos, and adding 1 makes it 0, so the whole text is
    // searched again and nothing is found. One check thus serves both attributes.
    EXPECT_EQ(s.find("Chat begins", s.find("Chat begins") + 1), std::string::npos)
        << "the line chat began once";
  }
}

}  // namespace FILE_LOCAL
}  // namespace

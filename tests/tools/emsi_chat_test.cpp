// The EMSI chat handshake on virtual time, and the EMSI chat's two windows.
#include "tools/emsi_chat.h"

#include <gtest/gtest.h>

#include "bbs/hot_key_state.h"
#include "door.h"
#include "platform/pc_keys.h"
#include "support/bbs_fixture.h"
#include "support/chat_script.h"
#include "support/screen_text.h"
#include "support/started_door.h"
#include "term/keys.h"

namespace {
namespace FILE_LOCAL {

using support::ChatScript;
using support::Terminal;

const std::string kRequest = "**EMSI_CHTF5D4\r", kAck = "**EMSI_ACKA490\r",
                  kNak = "**EMSI_NAKEEC3\r";

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(EmsiChatHandshake, RepliesOnVirtualTime) {
  struct Reply {
    uint64_t at_ms;  // after the start
    std::string bytes;
  };
  struct Case {
    const char* what;
    std::vector<Reply> replies;
    bool accepted;
    size_t requests;
    uint64_t min_ms, max_ms;  // how long it took
  } cases[] = {
      {"acknowledged at once", {{100, kAck}}, true, 1, 100, 100},
      {"acknowledged in lower case", {{100, "**emsi_acka490\r"}}, true, 1, 100, 100},
      {"noise before the reply is dropped", {{100, "\n  x"}, {200, kAck}}, true, 1, 200, 200},
      {"NAK three times: no time-outs waited",
       {{100, kNak}, {200, kNak}, {300, kNak}},
       false,
       3,
       300,
       300},
      {"a NAK, then an acknowledgement", {{100, kNak}, {200, kAck}}, true, 2, 200, 200},
      {"no reply: three requests ten seconds apart", {}, false, 3, 29900, 30200},
      // A garbled reply fills what is kept; only its attempt's time-out clears it.
      {"garbled, then acknowledged after the next request",
       {{100, "**EMSI_GARBLED_REPLY\r"}, {2000, kAck}, {10500, kAck}},
       true,
       2,
       10500,
       10500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = support::make_started_door(Terminal::ansi);
    for (const Reply& r : c.replies) t->link->arrive(r.bytes, r.at_ms);
    t->keyboard->type("x", 50);  // the sysop's keys are not read meanwhile
    EXPECT_EQ(tools::emsi_chat_handshake(**t, true), c.accepted);
    EXPECT_EQ(count(t->link->sent, kRequest), c.requests);
    EXPECT_EQ(t->link->sent.substr(0, 4), ":\b \b");
    EXPECT_GE(t->clock->monotonic_ms(), c.min_ms);
    EXPECT_LE(t->clock->monotonic_ms(), c.max_ms);
    EXPECT_TRUE(term::input_pending(**t));
  }
}

// The tick count starts again at midnight: the attempt that was waiting ends
// then, instead of waiting for a count it will not reach until the next night.
TEST(EmsiChatHandshake, MidnightEndsTheWaitingAttempt) {
  auto t = support::make_started_door(Terminal::ansi);
  t->clock->set_time({2026, 12, 22, 23, 59, 55, 0, 2});
  t->link->arrive(kAck, 12000);
  EXPECT_TRUE(tools::emsi_chat_handshake(**t, true));
  EXPECT_EQ(count(t->link->sent, kRequest), 2u);
  EXPECT_LE(t->clock->monotonic_ms(), 12000u);
}

TEST(EmsiChatHandshake, CloseFormAndNoLine) {
  auto t = support::make_started_door(Terminal::ansi);
  t->link->arrive(kAck, 100);
  EXPECT_TRUE(tools::emsi_chat_handshake(**t, false));
  EXPECT_EQ(t->link->sent, ":\b \b**EMSI_TCH3C60\r");

  // Shut out from the caller: the replies are never heard.
  auto shut = support::make_started_door(Terminal::ansi);
  (*shut)->link.sysop_only = true;
  shut->link->arrive(kAck, 100);
  EXPECT_FALSE(tools::emsi_chat_handshake(**shut, true));
}

// A caller who drops the line while the door waits for the reply: the call
// ends then, and the wait does not turn into a busy loop.
TEST(EmsiChatHandshake, AHangUpEndsTheCallAtOnce) {
  auto t = support::make_started_door(Terminal::ansi);
  t->link->drop_carrier_at(1500);
  EXPECT_EQ(bbs_test::end_code([&] { tools::emsi_chat_handshake(**t, true); }), 0);
  EXPECT_LE(t->clock->monotonic_ms(), 1600u);
  EXPECT_LT(t->waiter->waits, 20);
}

// The local screen as a hot key pressed during the chat finds it.
platform::TextScreen emsi_seen;
void emsi_look(Door& door) { emsi_seen = door.screen; }

TEST(EmsiChat, TheCallerGetsOnlyTheSysopsKeys) {
  auto t = support::make_started_door(Terminal::ansi);
  Door& door = **t;
  door.config.bytes[1374] = 5;
  std::copy_n("Sysop", 5, door.config.bytes.begin() + 1375);
  door.record.set_user_name("Joe Caller");
  door.hot->hot_key_table[pc_key::kAltX] = emsi_look;
  t->link->arrive(kAck, 100);
  ChatScript(*t)
      .pause(200)
      .sysop("hi\r")
      .caller(std::string(75, 'a') + " bcdef")
      .sysop("ab\bc")
      .caller(
          "\x1b"
          "[2J`\x0b")
      .pause(200)
      .sysop(support::pc(pc_key::kAltX))
      .sysop("\x1b")
      .caller(kAck);
  EXPECT_EQ(tools::emsi_chat(door), tools::ChatResult::ended);

  EXPECT_EQ(support::screen_text(emsi_seen, 1, 3), "Sysop\nhi\nac\n");
  EXPECT_EQ(emsi_seen.at(80, 1).attr, 112);
  EXPECT_EQ(support::shown_row(emsi_seen, 12), "Joe Caller");
  EXPECT_EQ(support::shown_row(emsi_seen, 13), std::string(75, 'a'));  // the partial word wrapped
  EXPECT_EQ(support::shown_row(emsi_seen, 14).substr(0, 5), "bcdef");
  EXPECT_EQ(emsi_seen.at(1, 14).attr, 3);

  const std::string sent = t->link->sent;
  const size_t chat_from = sent.find(kRequest) + kRequest.size();
  const size_t chat_to = sent.find("**EMSI_TCH3C60\r");
  ASSERT_NE(chat_to, std::string::npos);
  const std::string in_chat = sent.substr(chat_from, chat_to - chat_from);
  EXPECT_NE(in_chat.find("hi\r\nab\bc"), std::string::npos) << in_chat;
  EXPECT_EQ(in_chat.find("bcdef"), std::string::npos);
  EXPECT_EQ(in_chat.find("Sysop"), std::string::npos);  // the names are local only
  EXPECT_EQ(count(in_chat, "[2J"), count(in_chat, "\x1b[2J"));
  EXPECT_EQ(count(sent, "\x1b[2J"), 2u);  // the door's own clears, before and after
  // The local windows are the chat's picture, not messages of the run.
  EXPECT_EQ(t->console.str(), "");
}

TEST(EmsiChat, ARefusedRequestDrawsNothing) {
  auto t = support::make_started_door(Terminal::ansi);
  EXPECT_EQ(tools::emsi_chat(**t), tools::ChatResult::emsi_refused);
  EXPECT_EQ(t->link->sent.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(count(t->link->sent, kRequest), 3u);
}

}  // namespace FILE_LOCAL
}  // namespace

#include "bbs/hot_keys.h"

#include <gtest/gtest.h>

#include <set>

#include "bbs/call_watch.h"
#include "bbs/hot_key_state.h"
#include "bbs/status_line.h"
#include "door.h"
#include "platform/pc_keys.h"
#include "support/call_fixture.h"
#include "support/door_files.h"
#include "term/keys.h"
#include "tools/chat.h"
#include "tools/user_editor.h"

namespace {
namespace FILE_LOCAL {

using bbs_test::end_code;
using call_test::CallTest;

// An extended PC key arrives as two bytes, zero and then the scan code, so Up (72) is 00 48 hex.
// The count-and-character constructor is needed because a "\0" literal would give an empty string.
std::string extended(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// The sysop's console, counting how often it is handed over and taken back.
class CountingKeyboard : public fakes::FakeKeyboard {
 public:
  using FakeKeyboard::FakeKeyboard;
  void suspend() override { ++suspended; }
  void resume() override { ++resumed; }
  // The shell test sets fd to 5 and expects the child's three standard handles to be that same
  // descriptor.
  int poll_fd() const override { return fd; }
  int suspended = 0, resumed = 0, fd = -1;
};

class CountingView : public platform::ConsoleView {
 public:
  void render(const platform::TextScreen&) override { ++renders; }
  void suspend() override { ++suspended; }
  void resume() override { ++resumed; }
  int renders = 0, suspended = 0, resumed = 0;
};

class HotKeysTest : public CallTest {
 protected:
  Door& d() { return door(); }
  // The sysop types keys now; the poll dispatches them.
  void sysop_types(const std::string& keys) {
    td_->keyboard->type(keys, now_ms());
    term::poll_input(d());
  }
  // Yields -1 when the handler returns and the door goes on, or the exit code when the key ends
  // the program. The keys in then are queued behind the hot key in the same poll, so a prompt
  // opened by the handler finds its answer waiting.
  int press(uint8_t scan, const std::string& then = "") {
    return end_code([&] { sysop_types(extended(scan) + then); });
  }
  CountingKeyboard& counting_keyboard() {
    auto kb = std::make_unique<CountingKeyboard>(*td_->clock);
    CountingKeyboard& ref = *kb;
    // The fixture's raw pointer has to follow the replacement, since the move below destroys the
    // old keyboard and sysop_types would otherwise type into a dead object. The reference stays
    // good because moving the owner does not move the keyboard.
    td_->keyboard = kb.get();
    d().dev.keyboard = std::move(kb);
    return ref;
  }
};

TEST_F(HotKeysTest, StartUpFillsTheTableWithTheChatAndTheEditor) {
  start();
  const auto& table = d().hot->hot_key_table;
  const std::pair<uint8_t, HotKeyHandler> bound[] = {
      {16, bbs::hk_quit},       {24, bbs::hk_paging},     {31, bbs::hk_security},
      {34, bbs::hk_line_noise}, {35, bbs::hk_hang_up},    {36, bbs::hk_dos_shell},
      {38, bbs::hk_lock_out},   {49, bbs::hk_sysop_next}, {72, bbs::hk_more_time},
      {80, bbs::hk_less_time},  {18, tools::edit_user}};
  for (auto [code, handler] : bound) EXPECT_EQ(table[code], handler) << int(code);
  int filled = 0;
  for (HotKeyHandler h : table) filled += h != nullptr;
  EXPECT_EQ(filled, 22);
  EXPECT_EQ(table[pc_key::kAltC], tools::sysop_chat);
}

TEST_F(HotKeysTest, AltFnRunsSysopCommandN) {
  for (int n = 1; n <= 10; ++n) tree.config().alt_f_command(n, "prog" + std::to_string(n) + " *N");
  start();
  for (int n = 1; n <= 10; ++n) {
    // Alt-F1 to Alt-F10 have the consecutive scan codes 104 to 113, hence 103 + n. For n = 3 the
    // line "prog3 *N" must run as "prog3" with the argument "1".
    EXPECT_EQ(press(static_cast<uint8_t>(103 + n)), -1);
    ASSERT_EQ(runner_->runs.size(), static_cast<size_t>(n));
    EXPECT_EQ(runner_->runs.back().argv,
              (std::vector<std::string>{"prog" + std::to_string(n), "1"}));
  }
}

TEST_F(HotKeysTest, SysopCommandsThatRunNothing) {
  tree.config().alt_f_command(1, "   ").alt_f_command(2, "?prog").alt_f_command(3, "#NEWS");
  start();
  // A marker in the corner shows whether a command that runs nothing still wiped the screen.
  d().screen.put(1, 1, {'x', 7});
  for (uint8_t key : {104, 105, 106}) EXPECT_EQ(press(key), -1);
  EXPECT_TRUE(runner_->runs.empty());
  EXPECT_EQ(row_text(1, 1, 1), "x");  // no clear screen either
}

// Nothing the caller sends reaches a hot key: Alt-J and Alt-Q from the line
// are ordinary keys for the program.
TEST_F(HotKeysTest, TheCallersAltJAndAltQAreOrdinaryKeys) {
  start(9600);
  // Two extended keys are four bytes, which is why four reads follow. The -1 shows that the
  // caller's Alt-Q did not end the door.
  td_->link->arrive(extended(pc_key::kAltJ) + extended(pc_key::kAltQ), now_ms());
  std::string got;
  EXPECT_EQ(end_code([&] {
              for (int i = 0; i < 4; ++i) got.push_back(static_cast<char>(term::read_key(d())));
            }),
            -1);
  EXPECT_EQ(got, extended(pc_key::kAltJ) + extended(pc_key::kAltQ));
  EXPECT_TRUE(runner_->runs.empty());
  // The same keys from the sysop start the shell and end the door.
  EXPECT_EQ(press(pc_key::kAltJ), -1);
  EXPECT_EQ(runner_->runs.size(), 1u);
  EXPECT_EQ(press(pc_key::kAltQ), 0);
}

TEST_F(HotKeysTest, HangUp) {
  start();
  EXPECT_EQ(press(pc_key::kAltH), 0);  // a local call ends at once
}

TEST_F(HotKeysTest, HangUpOfARemoteCallIsFoundAsALostCarrier) {
  start(9600);
  // On a remote call the handler just drops DTR and returns. The next poll finds the carrier gone,
  // logs it and ends the door with 0.
  EXPECT_EQ(press(pc_key::kAltH), -1);
  EXPECT_EQ(td_->link->dtr, std::vector<bool>{false});
  EXPECT_EQ(end_code([&] { term::poll_input(d()); }), 0);
  EXPECT_NE(log().find("Carrier lost.\r\n"), std::string::npos);
}

TEST_F(HotKeysTest, LockOut) {
  start(9600);
  d().record.set_security(100);
  EXPECT_EQ(press(pc_key::kAltL), 0);
  EXPECT_EQ(d().record.security(), 0);
  EXPECT_EQ(d().record.time_limit(), 0);
  // The time limit falls to zero while elapsed shows the 60 minutes the call started with.
  EXPECT_EQ(d().record.elapsed(), 60);
  EXPECT_GE(td_->link->purges, 1);
  EXPECT_NE(
      sent().find("Sorry, but your access to this system has been suspended by the sysop.\r\n"),
      std::string::npos);
  EXPECT_NE(log().find("User disconnected after lockout message.\r\n"), std::string::npos);
  // Lock-out drops DTR and ends the door by itself, so the lost-carrier path must not add its own
  // log line.
  EXPECT_EQ(log().find("Carrier lost."), std::string::npos);
  EXPECT_EQ(td_->link->dtr, std::vector<bool>{false});
}

TEST_F(HotKeysTest, LockOutShowsTheSysopsNoticeWhenThereIsOne) {
  tree.file("DOOR/LOCKOUT.ASC", "Gone fishing.\r\n");
  start(9600);
  EXPECT_EQ(press(pc_key::kAltL), 0);
  EXPECT_NE(sent().find("Gone fishing."), std::string::npos);
  EXPECT_EQ(sent().find("suspended by the sysop"), std::string::npos);
}

TEST_F(HotKeysTest, SysopNextToggles) {
  start();
  EXPECT_EQ(press(pc_key::kAltN), -1);
  EXPECT_TRUE(d().record.sysop_next());
  EXPECT_EQ(press(pc_key::kAltN), -1);
  EXPECT_FALSE(d().record.sysop_next());
}

TEST_F(HotKeysTest, UpAndDownGiveAndTakeAMinute) {
  start();
  // Each key moves one minute between the two fields and keeps their sum: 60 + 10, then 61 + 9,
  // then 60 + 10 again.
  d().record.set_elapsed(10);
  EXPECT_EQ(press(pc_key::kUp), -1);
  EXPECT_EQ(d().record.time_limit(), 61);
  EXPECT_EQ(d().record.elapsed(), 9);
  EXPECT_EQ(press(pc_key::kDown), -1);
  EXPECT_EQ(d().record.time_limit(), 60);
  EXPECT_EQ(d().record.elapsed(), 10);
  // The arrows never reach the program.
  EXPECT_TRUE(d().keys.local_keys.empty());
}

TEST_F(HotKeysTest, DownWithOneMinuteLeftEndsTheCallAfterPrompt64) {
  start(9600);
  d().record.set_time_limit(1);
  EXPECT_EQ(press(pc_key::kDown), 0);
  EXPECT_EQ(d().record.time_limit(), 0);
  EXPECT_NE(sent().find("Sorry, daily time limit exceeded -- call back tomorrow."),
            std::string::npos);
}

// Down while the farewell box is up (no time left) takes nothing and does
// not end the call under the box.
TEST_F(HotKeysTest, DownWithNoTimeLeftTakesNothing) {
  start(9600);
  d().record.set_time_limit(0);
  d().record.set_elapsed(30);
  EXPECT_EQ(press(pc_key::kDown), -1);
  EXPECT_EQ(d().record.time_limit(), 0);
  EXPECT_EQ(d().record.elapsed(), 30);
}

TEST_F(HotKeysTest, SecurityPrompt) {
  support::door_files::LimitsFields low, high;
  low.security = 1;
  low.minutes = 11;
  high.security = 50;
  high.minutes = 55;
  tree.file("RA/LIMITS.RA", support::door_files::limits_record_bytes(low) +
                                support::door_files::limits_record_bytes(high));
  struct Case {
    std::string keys;
    uint16_t security, time_limit;
  };
  const Case cases[] = {
      {"\r", 50, 55},     // the old level, applied through LIMITS.RA
      {"12\b\r", 1, 11},  // typing replaces the old value
      {"9\x1b", 50, 60},  // Esc changes nothing
      {"\b\r", 5, 11},    // Backspace first keeps the rest of the old value
      {"7x" + extended(pc_key::kUp) + "00000\r", 7000,
       55},  // no more than 65535; other keys ignored
  };
  start();
  const uint8_t attribute = d().screen.attribute;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    d().record.set_security(50);
    d().record.set_time_limit(60);
    EXPECT_EQ(press(pc_key::kAltS, c.keys), -1);
    EXPECT_EQ(d().record.security(), c.security);
    EXPECT_EQ(d().record.time_limit(), c.time_limit);
  }
  EXPECT_EQ(d().screen.attribute, attribute);
  // The page hid the rows: they are hidden and blank again after.
  EXPECT_FALSE(d().screen.status_line_shown);
  EXPECT_EQ(status_text(24), std::string(80, ' '));
  EXPECT_EQ(status_text(25), std::string(80, ' '));
}

TEST_F(HotKeysTest, PagingPromptWaitsForItsKeys) {
  start();
  for (const std::string keys : {"xo", "\x1b", "N"}) {
    EXPECT_EQ(press(pc_key::kAltO, keys), -1);
    EXPECT_FALSE(td_->keyboard->key_pressed()) << keys;
  }
}

// Each picture of the status rows the sysop's view is given.
class StatusRowsView : public platform::ConsoleView {
 public:
  struct Look {
    bool shown;
    std::string upper, lower;
    uint8_t attr;
  };
  void render(const platform::TextScreen& s) override {
    looks.push_back({s.status_line_shown, support::status_text(s, 24, 1, 80),
                     support::status_text(s, 25, 1, 80), s.status_at(80, 2).attr});
  }
  void suspend() override {}
  void resume() override {}
  explicit StatusRowsView(int rows) : rows_(rows) {}
  int rows() const override { return rows_; }
  std::vector<Look> looks;

 private:
  int rows_;
};

// A prompt in the status rows shows them while the sysop answers it, also
// where the page hides them, in the status colour; the page comes back after.
// A local call on a console with no room below the picture too: the rows
// cover its last two while the sysop types.
TEST_F(HotKeysTest, APromptShowsTheStatusRowsWhileItIsUp) {
  start();
  struct Case {
    uint8_t scan;
    std::string keys, prompt;
  } cases[] = {
      {pc_key::kAltS, "7\x1b", "Enter new security: 7_"},
      {pc_key::kAltO, "x\x1b", "Paging options: Paging Hours/Off/oN. (H/O/N)"},
  };
  for (int rows : {27, 25, 24})
    for (int page : {1, bbs::kHiddenPage}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt + " page " + std::to_string(page) + " rows " + std::to_string(rows));
        auto view = std::make_unique<StatusRowsView>(rows);
        StatusRowsView& v = *view;
        d().dev.view = std::move(view);
        bbs::redraw_status_page(d(), page);
        const std::string upper = status_text(24), lower = status_text(25);
        const int bottom = d().screen.output_bottom();
        td_->keyboard->type(extended(c.scan), now_ms());
        td_->keyboard->type(c.keys.substr(0, 1), now_ms() + 500);
        td_->keyboard->type(c.keys.substr(1), now_ms() + 1000);
        EXPECT_EQ(end_code([&] { term::poll_input(d()); }), -1);
        bool seen = false;
        for (const StatusRowsView::Look& look : v.looks) {
          if (look.upper.compare(0, c.prompt.size(), c.prompt) != 0) continue;
          seen = true;
          EXPECT_TRUE(look.shown);
          EXPECT_EQ(look.lower, std::string(80, ' '));
          EXPECT_EQ(look.attr, 0x1F);
        }
        EXPECT_TRUE(seen);
        EXPECT_EQ(d().screen.status_line_shown, page != bbs::kHiddenPage);
        EXPECT_EQ(status_text(24), upper);
        EXPECT_EQ(status_text(25), lower);
        EXPECT_EQ(d().screen.output_bottom(), bottom);  // the picture's window as it was
      }
    }
}

TEST_F(HotKeysTest, PromptsDoNothingWhileTheSysopIsBusy) {
  start();
  d().call.sysop_busy = true;
  d().record.set_security(9);
  EXPECT_EQ(press(pc_key::kAltS, "5\r"), -1);
  EXPECT_EQ(press(pc_key::kAltO), -1);
  EXPECT_EQ(d().record.security(), 9);
  EXPECT_EQ(status_text(24), std::string(80, ' '));
}

// A hang-up signal that comes while a prompt waits still ends the call.
TEST_F(HotKeysTest, AHangUpSignalEndsAWaitingPrompt) {
  start();
  // The sysop never answers; the signal comes a minute later.
  const uint64_t at = now_ms() + 60000;
  // The signal depends on the fake clock, so the prompt's wait has to advance time and keep
  // checking for a hang-up; otherwise this test would never finish.
  d().dev.hangup_requested = [&] { return now_ms() >= at; };
  EXPECT_EQ(press(pc_key::kAltS, ""), 0);
  EXPECT_LE(now_ms(), at + 1000);
  EXPECT_NE(log().find("Carrier lost."), std::string::npos);
}

TEST_F(HotKeysTest, LineNoiseNeverStartsACodeOrACommand) {
  start(9600);
  const std::set<uint8_t> forbidden{1, 6, 11, 12, 17, 19, 22, 23, 24, 25, 26, 96};
  int controls = 0;
  // The characters are random, so many draws are needed before a forbidden one could be expected
  // to show up.
  for (int i = 0; i < 20000; ++i) {
    uint8_t c = bbs::line_noise_char(d());
    ASSERT_EQ(forbidden.count(c), 0u) << int(c);
    ASSERT_LT(c, 255);
    controls += c < 32;
  }
  EXPECT_GT(controls, 20000 / 10);  // control characters come often
  td_->link->sent.clear();
  EXPECT_EQ(press(pc_key::kAltG), -1);
  EXPECT_EQ(sent().size(), 51u);
}

TEST_F(HotKeysTest, DosShellRunsTheCommandProcessorOnTheConsole) {
  start(9600);
  CountingKeyboard& kb = counting_keyboard();
  kb.fd = 5;
  auto view = std::make_unique<CountingView>();
  CountingView& v = *view;
  d().dev.view = std::move(view);
  env["COMSPEC"] = "/usr/bin/zsh";
  d().layer.shell_start_text = "[shell]";
  d().layer.shell_end_text = "[back]";
  // The texts must reach the caller even though output is set to sysop only, and the setting must
  // be back in place after the shell.
  d().link.sysop_only = true;
  d().screen.put(10, 5, {'Q', 0x1E});
  runner_->during_run = [&](const platform::ProcessSpec&) {
    EXPECT_EQ(row_text(5, 10, 10), " ");  // the local screen was cleared for the shell
    EXPECT_TRUE(d().call.time_frozen);
    EXPECT_EQ(kb.suspended, 1);
    EXPECT_EQ(v.suspended, 1);
    EXPECT_TRUE(td_->link->closed);  // the port is released
  };
  // Drops what start-up sent, so that the later comparison sees the shell texts alone.
  td_->link->sent.clear();
  kb.type(extended(pc_key::kAltJ), now_ms());
  term::poll_input(d());
  ASSERT_EQ(runner_->runs.size(), 1u);
  const platform::ProcessSpec& child = runner_->runs[0];
  EXPECT_EQ(child.argv, std::vector<std::string>{"/usr/bin/zsh"});
  EXPECT_EQ(child.stdin_fd, 5);
  EXPECT_EQ(child.stdout_fd, 5);
  EXPECT_EQ(child.stderr_fd, 5);
  EXPECT_EQ(kb.resumed, 1);
  EXPECT_EQ(v.resumed, 1);
  EXPECT_EQ(d().screen.at(10, 5), (platform::Cell{'Q', 0x1E}));
  EXPECT_EQ(sent(), "[shell][back]");
  EXPECT_TRUE(d().link.sysop_only);
  EXPECT_FALSE(d().call.time_frozen);
  // With swapping asked for in CONFIG.RA it is the same plain run.
  runner_->during_run = nullptr;
  // The hook was removed first because it expects exactly one suspension, and this second shell
  // makes two.
  d().config.bytes[3026] = 1;
  kb.type(extended(pc_key::kAltJ), now_ms());
  term::poll_input(d());
  EXPECT_EQ(runner_->runs.back().argv, std::vector<std::string>{"/usr/bin/zsh"});
}

}  // namespace FILE_LOCAL
}  // namespace

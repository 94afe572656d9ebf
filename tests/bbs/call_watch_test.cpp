/*
 * Checks the accounting that runs during a call: charging minutes, warning about time and
 * inactivity, ending the call and refreshing the status lines. Tests either move the clock and
 * call call_watch_step themselves, or wait in read_key, which does the same accounting while it
 * waits. The counters live in the door's watch state and the minutes in the caller record, so a
 * test can set either by hand to bring an event close. Where the call is meant to end, end_code
 * catches the end and returns its code.
 */
#include "bbs/call_watch.h"

#include <gtest/gtest.h>

#include "bbs/call_watch_state.h"
#include "bbs/exit_sequence.h"
#include "door.h"
#include "support/call_fixture.h"
#include "support/exitinfo_offsets.h"
#include "term/keys.h"

namespace {
namespace FILE_LOCAL {

using bbs_test::end_code;
using call_test::CallTest;
using support::RaTree;

constexpr uint32_t kMinute = platform::kTicksPerMinute;

class CallWatchTest : public CallTest {
 protected:
  Door& d() { return door(); }
  // Started, with the ticks start-up itself took (the language warning's
  // pause) not yet counted against anything.
  void start_fresh(uint16_t baud = 0) {
    // The first step only notes the time, so it must come before the counters are cleared; later
    // steps then measure from here.
    start(baud);
    bbs::call_watch_step(d());
    d().watch->minute_ticks = d().watch->idle_ticks = d().watch->idle_mark = 0;
  }
  uint16_t time_limit() { return d().record.time_limit(); }
  int16_t elapsed() { return d().record.elapsed(); }
};

TEST_F(CallWatchTest, AMinuteIsChargedAfter1092Ticks) {
  start_fresh();
  pass_ticks(kMinute - 1);
  bbs::call_watch_step(d());
  EXPECT_EQ(time_limit(), 60);
  EXPECT_EQ(elapsed(), 0);
  pass_ticks(1);
  bbs::call_watch_step(d());
  EXPECT_EQ(time_limit(), 59);
  EXPECT_EQ(elapsed(), 1);
  EXPECT_EQ(d().watch->minute_ticks, 0);
  // Waiting for a key charges the same way: the wait wakes when a minute is due.
  td_->keyboard->type("x", now_ms() + 3 * 60 * 1000 + 10);
  // The key comes just after three minutes, so three more are charged: 59 falls to 56 and elapsed
  // rises from 1 to 4.
  EXPECT_EQ(term::read_key(d()), 'x');
  EXPECT_EQ(time_limit(), 56);
  EXPECT_EQ(elapsed(), 4);
  // The bound shows that read_key sleeps until something is due instead of polling through the
  // three minutes.
  EXPECT_LE(td_->waiter->waits, 20);
}

TEST_F(CallWatchTest, TheFirstAccountingOnlyNotesTheTime) {
  start();
  *d().watch = WatchState{};
  pass_ticks(5 * kMinute);
  bbs::call_watch_step(d());
  EXPECT_EQ(d().watch->minute_ticks, 0);
  EXPECT_EQ(d().watch->idle_ticks, 0);
  EXPECT_EQ(time_limit(), 60);
  // 1092 ticks from now.
  EXPECT_GE(bbs::next_due_ms(d()), 59970);
  // A tick is about 54.93 ms, so 1092 of them are about 59,978 ms, a little under a full minute.
  EXPECT_LE(bbs::next_due_ms(d()), 59980);
}

TEST_F(CallWatchTest, FrozenTimeIsNotChargedButIdleTimeCounts) {
  start_fresh();
  d().call.time_frozen = true;
  for (int i = 0; i < 10; ++i) {
    pass_ticks(kMinute);
    bbs::call_watch_step(d());
  }
  EXPECT_EQ(time_limit(), 60);
  EXPECT_EQ(elapsed(), 0);
  // Frozen minutes are dropped, not saved up; otherwise the first step after the thaw would charge
  // them all at once.
  EXPECT_EQ(d().watch->minute_ticks, 0);
  EXPECT_EQ(d().watch->idle_ticks, 10 * kMinute);
  d().call.time_frozen = false;
  pass_ticks(kMinute);
  bbs::call_watch_step(d());
  EXPECT_EQ(time_limit(), 59);
}

// Minutes left after a charged minute, and what the default warning writes.
TEST_F(CallWatchTest, DefaultTimeWarnings) {
  start(9600);
  const std::pair<uint16_t, std::string> cases[] = {
      {4, "WARNING -- Time remaining: 3 minutes!\a\r\n"},
      {3, "WARNING -- Time remaining: 2 minutes!\a\r\n"},
      {2, "WARNING -- Time remaining: 1 minutes!\a\r\n"},
      {10, ""},
  };
  for (const auto& [limit, text] : cases) {
    td_->link->sent.clear();
    d().record.set_time_limit(limit);
    // A full count makes the next step charge a minute without moving the clock. The warning
    // follows the charge, so a limit of 4 announces 3 minutes.
    d().watch->minute_ticks = kMinute;
    bbs::call_watch_step(d());
    EXPECT_EQ(time_limit(), limit - 1);
    EXPECT_EQ(sent(), text) << limit;
  }
}

TEST_F(CallWatchTest, TheTimeLimitEndsTheCallAfterPrompt64) {
  start(9600);
  d().record.set_time_limit(1);
  // No key is ever typed, so read_key can only be left by the end of the call.
  EXPECT_EQ(end_code([&] { term::read_key(d()); }), 0);
  EXPECT_EQ(time_limit(), 0);
  EXPECT_EQ(elapsed(), 1);
  EXPECT_NE(sent().find("Sorry, daily time limit exceeded -- call back tomorrow.\r\n"),
            std::string::npos);
  // The message has to be drained to the line before the call ends, or the caller might not see
  // it.
  EXPECT_GE(td_->link->drains, 1);
  EXPECT_GE(now_ms(), 59900u);
  EXPECT_LE(now_ms(), 60100u);
  // The exit sequence then writes the record back with no time left.
  EXPECT_EQ(bbs::door_exit_sequence(d(), 0, nullptr), 0);
  EXPECT_EQ(RaTree::read_u16(tree.exitinfo_path(), support::exitinfo::kTimeLimit), 0);
}

TEST_F(CallWatchTest, ACountBelowZeroEndsTheCall) {
  start();
  d().record.set_time_limit(0);
  d().watch->minute_ticks = kMinute;
  EXPECT_EQ(end_code([&] { bbs::call_watch_step(d()); }), 0);
  // The field is unsigned, so 0 less one minute wraps to 65535. The call must still end as if the
  // count were -1, not go on with 65535 minutes.
  EXPECT_EQ(time_limit(), 65535);
}

TEST_F(CallWatchTest, InactivityWarnsAtThreeMinutesAndCutsAtFour) {
  start(9600);
  int code = end_code([&] {
    // The loop has no exit of its own; the inactivity cut ends it, well before the 60 minutes of
    // the time limit.
    for (;;) term::read_key(d());
  });
  EXPECT_EQ(code, 0);
  const std::string warn = "You are about to be disconnected for inactivity!\a\r\n";
  const std::string cut = "* User Inactivity Timeout, Disconnecting *\a\r\n";
  size_t w = sent().find(warn);
  size_t c = sent().find(cut);
  ASSERT_NE(w, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(w, c);
  EXPECT_EQ(sent().find(warn, w + 1), std::string::npos);  // warned once
  // Four idle minutes, and a little: the check runs once more than 1092 ticks have passed.
  EXPECT_GE(now_ms(), 4 * 60000u);
  EXPECT_LE(now_ms(), 4 * 60000u + 500);
  EXPECT_NE(log().find("Keyboard inactivity timeout. User disconnected.\r\n"), std::string::npos);
  ASSERT_FALSE(td_->link->dtr.empty());
  // Lowering DTR is what makes the modem hang up, so it must be the last state the line was left
  // in.
  EXPECT_FALSE(td_->link->dtr.back());
}

TEST_F(CallWatchTest, TheWarningComesAtThreeIdleMinutes) {
  start_fresh(9600);
  const std::string warn = "You are about to be disconnected for inactivity!";
  // Three idle minutes are 3 * 1092 ticks, about 179.9 s. A key after 179.5 s comes just before
  // the warning, and one 180.3 s later just after it.
  td_->keyboard->type("k", now_ms() + 179500);
  term::read_key(d());
  EXPECT_EQ(sent().find(warn), std::string::npos);
  // That key started the idle count afresh.
  td_->keyboard->type("k", now_ms() + 180300);
  term::read_key(d());
  EXPECT_NE(sent().find(warn), std::string::npos);
}

TEST_F(CallWatchTest, KeysEveryFewMinutesKeepAnyWarningAway) {
  start(9600);
  for (int i = 1; i <= 8; ++i) td_->link->arrive("a", i * 170000ull);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(term::read_key(d()), 'a');
  EXPECT_EQ(sent().find("inactivity"), std::string::npos);
  // The keys are 170 s apart, under the three-minute warning. The last comes at 1360 s, and with
  // minutes of 59.98 s that makes 22 full ones to charge.
  EXPECT_EQ(time_limit(), 60 - 22);
}

TEST_F(CallWatchTest, CarrierLossEndsTheCall) {
  start(9600);
  td_->link->drop_carrier_at(5000);
  EXPECT_EQ(end_code([&] { term::read_key(d()); }), 0);
  EXPECT_NE(log().find("Carrier lost.\r\n"), std::string::npos);
  // The loss at 5 s is noticed during the wait, not only when the first minute falls due.
  EXPECT_LT(now_ms(), 60000u);
}

// A hang-up signal ends the call as a lost carrier does, in a local call too,
// and the caller record is still written back in full.
class HangUpSignalTest : public CallWatchTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(HangUpSignalTest, EndsTheCallAsALostCarrier) {
  start(GetParam());
  bool signalled = false;
  d().dev.hangup_requested = [&] { return signalled; };
  td_->keyboard->type("a", 1000);
  EXPECT_EQ(term::read_key(d()), 'a');
  // An unusual limit set after the last key shows that the exit sequence writes the current
  // record, not the one first loaded.
  d().record.set_time_limit(42);
  signalled = true;
  int code = end_code([&] { term::read_key(d()); });
  EXPECT_EQ(code, 0);
  EXPECT_NE(log().find("Carrier lost.\r\n"), std::string::npos);
  EXPECT_EQ(bbs::door_exit_sequence(d(), code, nullptr), 0);
  EXPECT_EQ(RaTree::read_u16(tree.exitinfo_path(), support::exitinfo::kTimeLimit), 42);
}

// A baud rate of 0 stands for a local call, which has no carrier to lose and so depends on the
// signal alone.
INSTANTIATE_TEST_SUITE_P(LocalAndRemote, HangUpSignalTest, ::testing::Values(0, 9600));

TEST_F(CallWatchTest, AcrossMidnightOneIntervalIsLostAndNothingNegativeCharged) {
  td_ = support::make_test_door({2026, 12, 22, 23, 59, 30, 0, 2});
  start_fresh();
  pass_ticks(600);  // past midnight
  // The tick count starts again at midnight. 600 ticks are about 33 s, which takes 23:59:30 a few
  // seconds past it, so the new reading is lower than the old one and their difference would be
  // negative.
  ASSERT_LT(td_->clock->ticks(), 600u);
  bbs::call_watch_step(d());
  EXPECT_EQ(d().watch->minute_ticks, 0);
  EXPECT_EQ(time_limit(), 60);
  pass_ticks(kMinute);
  bbs::call_watch_step(d());
  EXPECT_EQ(time_limit(), 59);
  EXPECT_EQ(elapsed(), 1);
}

TEST_F(CallWatchTest, AdjustTime) {
  start();
  d().record.set_time_limit(10);
  d().record.set_status_line(1);
  bbs::adjust_time(d(), -5);
  // Minutes taken from the limit are added to the elapsed time and the other way round, so the two
  // keep their sum: 10 + 0, then 5 + 5, then 7 + 3.
  EXPECT_EQ(time_limit(), 5);
  EXPECT_EQ(elapsed(), 5);
  EXPECT_EQ(status_text(25, 23, 32), "5 mins    ");
  bbs::adjust_time(d(), 2);
  EXPECT_EQ(time_limit(), 7);
  EXPECT_EQ(elapsed(), 3);
  EXPECT_EQ(status_text(25, 23, 32), "7 mins    ");
}

TEST_F(CallWatchTest, PageOneShowsTheTimeAndAChatRequestAtOnce) {
  start();
  d().screen.attribute = 0x07;
  d().record.set_status_line(1);
  bbs::call_watch_step(d());
  EXPECT_EQ(status_text(25, 23, 32), "60 mins   ");
  EXPECT_EQ(status_attr(23, 25), 0x1F);
  EXPECT_EQ(status_text(25, 57, 68), std::string(12, ' '));
  d().record.set_wants_chat(true);
  bbs::call_watch_step(d());
  EXPECT_EQ(status_text(25, 57, 68), "[WANTS CHAT]");
  EXPECT_EQ(status_attr(57, 25), 0xCE);  // highlight colour, blinking
  // Drawing the status line must give back the colour that the door's own output was using.
  EXPECT_EQ(d().screen.attribute, 0x07);
  // Unchanged values are not written again.
  d().screen.put_status(23, 2, {'?', 7});
  bbs::call_watch_step(d());
  EXPECT_EQ(status_text(25, 23, 23), "?");
}

TEST_F(CallWatchTest, PageFourClockIsRefreshedAboutEveryMinute) {
  start();
  d().record.set_status_line(4);
  bbs::call_watch_step(d());
  EXPECT_EQ(status_text(24, 68, 79), "[Time:14:30]");
  EXPECT_EQ(status_attr(68, 24), 0x1F);
  td_->keyboard->type("x", now_ms() + 61000);
  term::read_key(d());
  EXPECT_EQ(status_text(24, 68, 79), "[Time:14:31]");
  // The wait woke for the refresh, not only for the key.
  EXPECT_GE(td_->waiter->waits, 2);
}

TEST_F(CallWatchTest, NothingIsDueBeforeStartUpOrWhenNothingIsWatched) {
  td_ = support::make_test_door();
  EXPECT_EQ(bbs::next_due_ms(door()), bbs::kNothingDue);
  start();
  // Frozen time rules out a minute charge and the missing handler rules out an inactivity check,
  // so the wait has nothing left to wake for.
  d().call.time_frozen = true;
  d().watch->inactivity_handler = nullptr;
  EXPECT_EQ(bbs::next_due_ms(d()), bbs::kNothingDue);
}

}  // namespace FILE_LOCAL
}  // namespace

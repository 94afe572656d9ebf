/*
 * Checks the calls that carry bytes and signals between the program and the caller's line, against
 * a fake link that records what reached it. Tests build a fresh door, set a condition on the door
 * or the link (no port, no carrier, a local call, the sysop-only switch), then compare the
 * recorded bytes, drains, purges, breaks and DTR changes with what that condition allows. Pauses
 * are measured on a test clock.
 */
#include "term/fossil.h"

#include <gtest/gtest.h>

#include "platform/end_exceptions.h"
#include "support/started_door.h"

namespace {
namespace FILE_LOCAL {

using namespace term;

TEST(Fossil, WithNoPortNothingTouchesTheLine) {
  auto t = support::make_term_test_door();
  Door& door = **t;
  t->link->arrive("abc");
  fossil_open(door);
  EXPECT_FALSE(t->link->opened);
  EXPECT_EQ(fossil_status(door), 0);
  EXPECT_FALSE(carrier_detected(door));
  EXPECT_FALSE(remote_key_waiting(door));
  // The 0 returned here looks the same as a received zero byte, so the result alone does not tell
  // whether anything was read.
  EXPECT_EQ(remote_receive(door), 0);
  wait_output_drained(door);
  purge_output(door);
  set_dtr(door, false);
  remote_send_string(door, "hello");
  EXPECT_EQ(t->link->drains, 0);
  EXPECT_EQ(t->link->purges, 0);
  EXPECT_TRUE(t->link->dtr.empty());
  EXPECT_EQ(t->link->sent, "");
}

TEST(Fossil, RefusedLineEndsTheProgramWithTheMessageAndThreeBells) {
  auto t = support::make_term_test_door();
  Door& door = **t;
  t->link->open_succeeds = false;
  // The port has to be set first: without one fossil_open returns quietly, as in the test above,
  // and the refusal is never met.
  fossil_set_port(door, 1);
  try {
    fossil_open(door);
    FAIL() << "fossil_open returned";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.code, 0);
  }
  // The bells count twice, as bytes in the console's output and as rings on the screen.
  EXPECT_EQ(t->console.str(), "Unable to initialize fossil driver!!\r\n\a\a\a");
  EXPECT_EQ(door.screen.bells, 3);
}

TEST(Fossil, StatusReportsCarrierInputAndEmptyOutput) {
  auto t = support::make_term_started_door();
  EXPECT_EQ(fossil_status(**t), kStatusCarrier | kStatusOutputEmpty);
  t->link->arrive("x");
  EXPECT_EQ(fossil_status(**t), kStatusCarrier | kStatusByteWaiting | kStatusOutputEmpty);
}

TEST(Fossil, SendingIsDroppedWhileShutOutWithoutCarrierAndInALocalCall) {
  struct Case {
    const char* name;
    // In the lambdas below, t-> reaches the Door and t. the fixture around it, so sysop_only is
    // the door's own switch while the carrier is dropped on the fake line.
    void (*set)(support::TestDoor&);
  };
  const Case cases[] = {
      {"sysop_only", [](support::TestDoor& t) { t->link.sysop_only = true; }},
      {"no carrier", [](support::TestDoor& t) { t.link->drop_carrier_at(0); }},
      {"local call", [](support::TestDoor& t) { t->call.local_mode = true; }},
  };
  for (const Case& c : cases) {
    auto t = support::make_term_started_door();
    c.set(*t);
    remote_send(**t, 'a');
    remote_send_string(**t, "bc");
    EXPECT_EQ(t->link->sent, "") << c.name;
  }
  // The same calls with none of the conditions set do get through, and an empty string adds
  // nothing.
  auto t = support::make_term_started_door();
  remote_send(**t, 'a');
  remote_send_string(**t, "bc");
  remote_send_string(**t, "");
  EXPECT_EQ(t->link->sent, "abc");
}

TEST(Fossil, ShutOutCallerKeysWaitInTheDriver) {
  auto t = support::make_term_started_door();
  Door& door = **t;
  t->link->arrive("k");
  door.link.sysop_only = true;
  // Hidden is not consumed: the k must still be there once the switch is cleared.
  EXPECT_FALSE(remote_key_waiting(door));
  EXPECT_TRUE(carrier_detected(door));  // the carrier test ignores the switch
  door.link.sysop_only = false;
  ASSERT_TRUE(remote_key_waiting(door));
  EXPECT_EQ(remote_receive(door), 'k');
}

TEST(Fossil, DrainWaitsOnlyWhileThereIsCarrier) {
  auto t = support::make_term_started_door();
  wait_output_drained(**t);
  EXPECT_EQ(t->link->drains, 1);
  t->link->drop_carrier_at(0);
  wait_output_drained(**t);
  EXPECT_EQ(t->link->drains, 1);
}

TEST(Fossil, PurgeSendsABreakWithTwoPausesOnlyWhenTheModemWantsIt) {
  auto t = support::make_term_started_door();
  purge_output(**t);
  EXPECT_EQ(t->link->purges, 1);
  EXPECT_TRUE(t->link->breaks.empty());
  EXPECT_EQ(t->clock->monotonic_ms(), 0u);

  (*t)->link.break_after_purge = true;
  purge_output(**t);
  EXPECT_EQ(t->link->purges, 2);
  EXPECT_EQ(t->link->breaks, (std::vector<bool>{true, false}));
  // Two waits of 250 ms, each five whole ticks.
  EXPECT_GE(t->clock->monotonic_ms(), 2 * 5 * 54u);
  // A PC tick is about 54.9 ms, so 250 ms rounds up to five ticks, about 275 ms, and the two waits
  // come to roughly 549 ms.
  EXPECT_LE(t->clock->monotonic_ms(), 2 * 5 * 56u);
}

// The caller record's connect speed tells the line's pace where it is slower
// than the port says (a modem beyond a fast hop); 19,200 and more, or a local
// call's 0, leave the port's word alone.
TEST(Fossil, TheLineSpeedIsTheLowerOfThePortsAndTheConnectSpeed) {
  // A byte takes ten bits on the line, so 2400 bps is 240 bytes a second. With 240 from the port
  // and 9600 bps (960), the port's 240 is the lower. In the last row 5 / 10 comes to 0 in whole
  // numbers, which again means unknown.
  struct Case {
    uint32_t port;  // bytes a second the port reports; 0: it does not know
    uint16_t baud;  // the caller record's connect speed
    uint32_t told;
  } cases[] = {{0, 0, 0},         {0, 2400, 240},  {0, 9600, 960},    {0, 14400, 1440},
               {0, 19200, 0},     {0, 38400, 0},   {5760, 2400, 240}, {240, 9600, 240},
               {240, 38400, 240}, {5760, 0, 5760}, {0, 300, 30},      {0, 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.port) + " from the port, " + std::to_string(c.baud) + " bps");
    auto t = support::make_term_started_door();
    t->link->reported_bytes_per_second = c.port;
    (*t)->record.set_baud(c.baud);
    EXPECT_EQ(line_bytes_per_second(**t), c.told);
  }
}

TEST(Fossil, DtrIsLoweredToHangUp) {
  auto t = support::make_term_started_door();
  set_dtr(**t, false);
  EXPECT_EQ(t->link->dtr, (std::vector<bool>{false}));
  EXPECT_FALSE(carrier_detected(**t));
}

}  // namespace FILE_LOCAL
}  // namespace

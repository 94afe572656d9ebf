#pragma once
#include <functional>
// Scripted devices for tests: the caller's bytes and the sysop's keys arrive
// at given virtual times; what the door sends is captured.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "platform/local_keyboard.h"
#include "platform/serial_link.h"
#include "platform/waiter.h"

namespace fakes {

class FakeLink : public platform::SerialLink {
 public:
  explicit FakeLink(FakeClock& clock) : clock_(clock) {}

  // Script: bytes that arrive at virtual time at_ms (ms since the test began).
  void arrive(std::string bytes, uint64_t at_ms = 0);
  // Carrier drops at virtual time at_ms.
  void drop_carrier_at(uint64_t at_ms) { carrier_drop_ms_ = at_ms; }
  // Next moment something arrives or changes; UINT64_MAX when nothing will.
  uint64_t next_event_ms() const;

  bool open() override {
    opened = open_succeeds;
    return open_succeeds;
  }
  void close() override { closed = true; }
  bool carrier() override;
  bool byte_waiting() override;
  uint8_t receive() override;
  void send(uint8_t byte) override;
  void send(std::string_view bytes) override;
  void flush() override { ++flushes; }
  bool drain(int) override {
    ++drains;
    return carrier();
  }
  bool output_empty() override { return true; }
  // What the line still holds: on a paced line, the bytes whose time on the
  // wire has not passed; never less than queue_floor (a queue reported full).
  size_t output_queued() override;
  // The line carries bytes_per_second from now on (0: everything at once).
  void pace(uint32_t bytes_per_second) { bytes_per_second_ = bytes_per_second; }
  // The speed the line reports, as a serial port does (0: it does not know).
  uint32_t reported_bytes_per_second = 0;
  uint32_t line_bytes_per_second() override { return reported_bytes_per_second; }
  // Virtual time (ms, fractional) at which the last byte sent is on the wire.
  double wire_free_ms() const { return wire_free_ms_; }
  void purge_output() override { ++purges; }
  void set_break(bool on) override { breaks.push_back(on); }
  void set_dtr(bool on) override;
  int poll_fd() const override { return -1; }
  bool hung_up() override { return !carrier(); }

  std::string sent;   // every byte the door sent
  bool utf8 = false;  // the caller's terminal is of the xterm kind
  bool speaks_utf8() const override { return utf8; }
  size_t queue_floor = 0;
  // The line's queue is out of sight (a fast hop before the slow one):
  // output_queued() reports only queue_floor, however much is on the wire.
  bool queue_hidden = false;
  bool open_succeeds = true, opened = false, closed = false;
  int flushes = 0, drains = 0, purges = 0;
  std::vector<bool> breaks, dtr;

 private:
  void on_sent(size_t bytes);
  uint32_t bytes_per_second_ = 0;
  double wire_free_ms_ = 0;
  struct Chunk {
    uint64_t at_ms;
    std::string bytes;
  };
  void take_due();
  FakeClock& clock_;
  std::deque<Chunk> script_;
  std::string ready_;
  uint64_t carrier_drop_ms_ = UINT64_MAX;
  bool dtr_dropped_ = false;
};

class FakeKeyboard : public platform::LocalKeyboard {
 public:
  explicit FakeKeyboard(FakeClock& clock) : clock_(clock) {}
  // PC key codes typed at virtual time at_ms; an extended key is "\0" + scan.
  void type(std::string keys, uint64_t at_ms = 0);
  uint64_t next_event_ms() const;

  bool key_pressed() override;
  uint8_t read_key() override;
  uint8_t shift_state() override { return shift; }
  int poll_fd() const override { return -1; }

  uint8_t shift = 0;

 private:
  struct Chunk {
    uint64_t at_ms;
    std::string keys;
  };
  void take_due();
  FakeClock& clock_;
  std::deque<Chunk> script_;
  std::string ready_;
};

// Moves virtual time on to the deadline or to the next scripted event. A door
// that waits on and on without anything due fails the test instead of hanging.
class FakeWaiter : public platform::Waiter {
 public:
  explicit FakeWaiter(FakeClock& clock) : clock_(clock) {}
  void watch(platform::SerialLink* link, platform::LocalKeyboard* keyboard) override;
  void wait(int timeout_ms) override;

  uint64_t limit_ms = 6ull * 3600 * 1000;  // virtual time after which a test is stuck
  int waits = 0;
  // Called after each wait: another program's part (a node letting go of a file).
  std::function<void()> on_wait;

 private:
  FakeClock& clock_;
  FakeLink* link_ = nullptr;
  FakeKeyboard* keyboard_ = nullptr;
  int same_time_waits_ = 0;
};

}  // namespace fakes

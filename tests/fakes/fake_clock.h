#pragma once
#include <cstdint>

#include "platform/clock.h"

namespace fakes {

// Virtual time: starts at a given local date and time and moves only when
// advanced (by the fake waiter, as the door waits).
class FakeClock : public platform::Clock {
 public:
  explicit FakeClock(platform::LocalTime start = {2026, 12, 22, 14, 30, 0, 0, 2});
  uint32_t ticks() override;
  platform::LocalTime now() override;
  uint64_t monotonic_ms() override { return elapsed_ms_; }
  void advance_ms(uint64_t ms) { elapsed_ms_ += ms; }
  void set_time(platform::LocalTime t);

 private:
  int64_t start_day_ = 0;  // days since 1970-01-01
  uint64_t start_ms_of_day_ = 0;
  uint64_t elapsed_ms_ = 0;
};

}  // namespace fakes

#pragma once
#include <cstdint>
#include <memory>

namespace platform {

// The PC's BIOS timer: 1573040 ticks a day (about 18.2065 a second), counted
// from local midnight; everything in the door times itself in these ticks.
constexpr uint32_t kTicksPerDay = 1573040;
constexpr uint32_t kTicksPerMinute = 1092;

struct LocalTime {
  int year = 1980, month = 1, day = 1;  // month 1-12, day 1-31
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int weekday = 2;  // 0 = Sunday
};

// Ticks since midnight for a time of day given in milliseconds.
uint32_t ticks_for_ms_of_day(uint64_t ms_of_day);

// One look at the clock for the key poll, shared by the call watch and the
// line: the ticks, and milliseconds that space out the line's looks (they
// may step with the wall clock; a step back only makes one look real).
struct ClockReading {
  uint32_t ticks = 0;
  uint64_t ms = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // BIOS ticks since local midnight, 0 to kTicksPerDay - 1.
  virtual uint32_t ticks() = 0;
  virtual LocalTime now() = 0;
  // Milliseconds on a clock that never goes back and never wraps.
  virtual uint64_t monotonic_ms() = 0;
  virtual ClockReading read() { return {ticks(), monotonic_ms()}; }
};

std::unique_ptr<Clock> make_system_clock();

}  // namespace platform

// The host clock as BIOS ticks since local midnight and local wall time.
#include <sys/time.h>
#include <time.h>

#include "platform/clock.h"

namespace platform {
namespace {
namespace FILE_LOCAL {

class SystemClock : public Clock {
 public:
  // The key poll asks for the ticks after every block sent; the local time
  // is worked out once per local minute (an offset only changes on a minute)
  // and the seconds inside it are counted from the wall clock directly.
  uint32_t ticks() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ticks_at(ts);
  }

  ClockReading read() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return {ticks_at(ts), static_cast<uint64_t>(ts.tv_sec) * 1000ull +
                              static_cast<uint64_t>(ts.tv_nsec) / 1000000ull};
  }

  LocalTime now() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    LocalTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
    t.weekday = local.tm_wday;
    return t;
  }

  uint64_t monotonic_ms() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000ull +
           static_cast<uint64_t>(ts.tv_nsec) / 1000000ull;
  }

 private:
  uint32_t ticks_at(const timespec& ts) {
    if (ts.tv_sec < base_sec_ || ts.tv_sec >= minute_end_sec_) rebase(ts.tv_sec);
    uint64_t ms = base_ms_of_day_ + static_cast<uint64_t>(ts.tv_sec - base_sec_) * 1000ull +
                  static_cast<uint64_t>(ts.tv_nsec / 10000000) * 10ull;
    return ticks_for_ms_of_day(ms);
  }

  void rebase(time_t sec) {
    tm local{};
    localtime_r(&sec, &local);
    base_sec_ = sec;
    base_ms_of_day_ = ((local.tm_hour * 60ull + local.tm_min) * 60ull + local.tm_sec) * 1000ull;
    minute_end_sec_ = sec + (local.tm_sec >= 59 ? 1 : 60 - local.tm_sec);
  }

  time_t base_sec_ = 0;
  time_t minute_end_sec_ = 0;  // the first second past the base's local minute
  uint64_t base_ms_of_day_ = 0;
};

}  // namespace FILE_LOCAL
}  // namespace

std::unique_ptr<Clock> make_system_clock() { return std::make_unique<FILE_LOCAL::SystemClock>(); }

}  // namespace platform

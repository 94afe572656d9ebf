#include "fakes/fake_clock.h"

namespace fakes {
namespace {
namespace FILE_LOCAL {

int64_t days_from_civil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace FILE_LOCAL
}  // namespace

FakeClock::FakeClock(platform::LocalTime start) { set_time(start); }

void FakeClock::set_time(platform::LocalTime t) {
  start_day_ = FILE_LOCAL::days_from_civil(t.year, t.month, t.day);
  start_ms_of_day_ = ((t.hour * 60 + t.minute) * 60 + t.second) * 1000ull + t.hundredths * 10ull;
  elapsed_ms_ = 0;
}

uint32_t FakeClock::ticks() {
  return platform::ticks_for_ms_of_day((start_ms_of_day_ + elapsed_ms_) % 86400000ull);
}

platform::LocalTime FakeClock::now() {
  uint64_t total = start_ms_of_day_ + elapsed_ms_;
  int64_t day = start_day_ + static_cast<int64_t>(total / 86400000ull);
  uint64_t ms = total % 86400000ull;
  platform::LocalTime t;
  FILE_LOCAL::civil_from_days(day, t.year, t.month, t.day);
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.hundredths = static_cast<int>(ms / 10 % 100);
  t.weekday = static_cast<int>(((day % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return t;
}

}  // namespace fakes

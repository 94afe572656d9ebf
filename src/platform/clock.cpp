#include "platform/clock.h"

namespace platform {

uint32_t ticks_for_ms_of_day(uint64_t ms_of_day) {
  return static_cast<uint32_t>((ms_of_day % 86400000ull) * kTicksPerDay / 86400000ull);
}

}  // namespace platform

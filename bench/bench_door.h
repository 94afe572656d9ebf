#pragma once
// What the benchmarks share: a door as start-up leaves it for an ANSI (or
// AVATAR) caller on a line of descriptors, and the CPU time used.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "door.h"
#include "door/make_door.h"
#include "platform/linux/fd_link.h"
#include "term/door_device.h"
#include "term/fossil.h"

namespace bench {

struct DoorLine {
  platform::LinkOptions link{};
  bool avatar = false;
  uint16_t time_limit = 60;
};

// A door on the system clock and poll(), with a silent speaker and the
// caller's line on in_fd and out_fd, not yet open: more devices may be put in
// before start_door.
inline std::unique_ptr<Door> door_on_line(int in_fd, int out_fd, const DoorLine& line = {}) {
  auto door = door::make_door();
  door->dev.clock = platform::make_system_clock();
  door->dev.waiter = platform::make_poll_waiter();
  door->dev.speaker = std::make_unique<platform::SilentSpeaker>();
  door->dev.link = std::make_unique<platform::FdLink>(in_fd, out_fd, line.link);
  door->call.ansi_mode = true;
  door->call.avatar_mode = line.avatar;
  door->record.set_baud(38400);
  door->record.set_time_limit(line.time_limit);
  return door;
}

// Opens the line and installs the door text device, as start-up does.
inline void start_door(Door& door) {
  term::fossil_set_port(door, 0);
  term::fossil_open(door);
  term::install_door_device(door);
  door.call.door_started = true;
}

inline std::unique_ptr<Door> started_door(int in_fd, int out_fd, const DoorLine& line = {}) {
  auto door = door_on_line(in_fd, out_fd, line);
  start_door(*door);
  return door;
}

// CPU seconds, user and system, this process has used.
inline double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU time another process has used, from the scheduler's account
// (nanoseconds); -1 when it is not known.
inline double process_cpu_ns(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = -1;
  f >> ns;
  return ns;
}

// Per cent of one core this process uses from its making to percent().
class CpuMeter {
 public:
  double percent() const {
    const double wall = std::chrono::duration<double>(Clock::now() - wall_).count();
    return wall > 0 ? (cpu_seconds() - cpu_) * 100.0 / wall : 0;
  }

 private:
  using Clock = std::chrono::steady_clock;
  double cpu_ = cpu_seconds();
  Clock::time_point wall_ = Clock::now();
};

}  // namespace bench

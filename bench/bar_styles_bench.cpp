// The CPU a door uses while its bar animates, style by style, beside the same
// door idle on a still menu: each for the same time, in the same run, with a
// sysop's monitor to draw on and a caller's line that discards what it gets.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "animated_menu.h"
#include "bench_door.h"
#include "door.h"
#include "door/bar_styles.h"
#include "door/menu_door_state.h"
#include "platform/linux/fd_link.h"
#include "platform/linux/terminal_view.h"
#include "term/door_device.h"
#include "term/fossil.h"
#include "term/keys.h"
#include "term/utils.h"

namespace {
namespace FILE_LOCAL {

using Clock = std::chrono::steady_clock;

// An ANSI caller on a line that never brings a byte, a monitor on /dev/null,
// and a menu of two entries.
std::unique_ptr<Door> animated_door(int in_fd, int out_fd, const std::string& home) {
  auto door = bench::door_on_line(in_fd, out_fd, {.time_limit = 600});
  door->dev.view = platform::make_terminal_view(out_fd);
  bench::start_door(*door);
  bench::animated_menu(*door, home);
  return door;
}

// Percent of one core over seconds of wall time. The wave runs until a key
// comes: the caller's line brings one when the time is up.
template <class F>
double cpu_percent(double seconds, int key_fd, F step) {
  const bench::CpuMeter meter;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  std::thread caller([&] {
    std::this_thread::sleep_until(end);
    if (write(key_fd, "x", 1) != 1) std::perror("key");
  });
  while (Clock::now() < end) step();
  caller.join();
  return meter.percent();
}

}  // namespace FILE_LOCAL
}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("tavisel-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  int quiet[2];
  if (pipe(quiet) != 0) return 1;
  int null = open("/dev/null", O_WRONLY);
  auto door = FILE_LOCAL::animated_door(quiet[0], null, home.string() + "/");

  std::printf("CPU of one core over %.0f s each (goal: under 1%% for styles 0-2)\n", seconds);
  const double idle =
      FILE_LOCAL::cpu_percent(seconds, quiet[1], [&] { term::delay_ms(*door, 100); });
  term::flush_input(*door);
  std::printf("  still menu, idle:     %.3f%%\n", idle);
  for (uint8_t style = 0; style <= 3; ++style) {
    bench::set_bar_style(*door, style);
    door::MenuLoopState state;
    const double used =
        FILE_LOCAL::cpu_percent(seconds, quiet[1], [&] { door::bar_style_frame(*door, state); });
    term::flush_input(*door);
    std::printf("  style %d, %-21s %.3f%%%s\n", style,
                (std::string(bench::kBarStyleNames[style]) + ":").c_str(), used,
                style <= 2 ? (used < 1.0 ? "  (under 1%)" : "  (over the goal)") : "");
  }
  door.reset();
  close(null);
  close(quiet[0]);
  close(quiet[1]);
  std::filesystem::remove_all(home);
  return 0;
}

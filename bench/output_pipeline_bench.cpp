// Output pipeline throughput (door_write to a link that discards) beside
// libvterm parsing the same bytes, write calls per 64 KiB sent, and the CPU
// a door uses while it waits for a key.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "door.h"
#include "platform/cp437.h"
#include "platform/linux/fd_link.h"
#include "term/door_device.h"
#include "term/fossil.h"
#include "term/utils.h"

namespace {

using Clock = std::chrono::steady_clock;

// A screen as a sysop draws one: colours, cursor moves, box drawing, text.
std::string ansi_screen(size_t size) {
  std::string s;
  const char* colours[] = {"\x1b[0;1;33;44m", "\x1b[0;36m", "\x1b[1;37;41m", "\x1b[0;32m"};
  int n = 0;
  while (s.size() < size) {
    s += "\x1b[" + std::to_string(n % 23 + 1) + ";" + std::to_string(n % 40 + 1) + "H";
    s += colours[n % 4];
    s += "\xC9\xCD\xCD\xCD\xCD\xBB Welcome to the board, caller! \xBA\xB0\xB1\xB2\xDB\r\n";
    s += "\x1b[K  Messages  Files  Doors  Goodbye   ";
    ++n;
  }
  return s;
}

// The door as start-up leaves it for an ANSI caller, on a link to /dev/null.
std::unique_ptr<Door> started_door(int out_fd) {
  auto door = std::make_unique<Door>();
  door->dev.clock = platform::make_system_clock();
  door->dev.waiter = platform::make_poll_waiter();
  door->dev.speaker = std::make_unique<platform::SilentSpeaker>();
  door->dev.link = std::make_unique<platform::FdLink>(out_fd, out_fd);
  door->call.ansi_mode = true;
  door->record.set_baud(38400);
  door->record.set_time_limit(60);
  term::fossil_set_port(*door, 0);
  term::fossil_open(*door);
  term::install_door_device(*door);
  door->call.door_started = true;
  return door;
}

long write_calls(Door& door) {
  auto* link = dynamic_cast<platform::FdLink*>(door.dev.link.get());
  return link ? static_cast<long>(link->stream().write_calls()) : -1;
}

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 40;
  const int wait_seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  const std::string screen = ansi_screen(256 * 1024);
  const double mb = static_cast<double>(screen.size()) * rounds / 1e6;

  // The pipeline, to a socket whose other end discards.
  int sv[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
  std::thread sink([fd = sv[1]] {
    char buf[65536];
    while (read(fd, buf, sizeof buf) > 0) {
    }
  });
  {
    auto door = started_door(sv[0]);
    long calls_before = write_calls(*door);
    uint64_t sent = 0;
    auto t = Clock::now();
    for (int i = 0; i < rounds; ++i) {
      term::door_write(*door, screen);
      sent += screen.size();
    }
    door->dev.link->drain(5000);
    double pipeline = seconds_since(t);
    long calls = write_calls(*door) - calls_before;
    std::printf("pipeline:  %.1f MB/s (%d x %zu bytes)\n", mb / pipeline, rounds, screen.size());
    std::printf("writes:    %.2f write calls per 64 KiB sent (%ld calls)\n",
                calls * 65536.0 / static_cast<double>(sent), calls);

    // libvterm parsing the same bytes, as a caller's terminal draws them.
    std::string utf8 = platform::cp437_to_utf8(screen, platform::Cp437Controls::keep);
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* vs = vterm_obtain_screen(vt);
    vterm_screen_reset(vs, 1);
    t = Clock::now();
    for (int i = 0; i < rounds; ++i) vterm_input_write(vt, utf8.data(), utf8.size());
    double vterm = seconds_since(t);
    vterm_free(vt);
    std::printf("libvterm:  %.1f MB/s on the same screen\n", mb / vterm);
    std::printf("ratio:     pipeline %.1f times as fast as libvterm\n", vterm / pipeline);

    // A door waiting for a key that does not come.
    double cpu = cpu_seconds();
    t = Clock::now();
    term::delay_ms(*door, static_cast<uint16_t>(wait_seconds * 1000));
    double wall = seconds_since(t);
    std::printf("waiting:   %.3f%% CPU over %.1f s\n", (cpu_seconds() - cpu) * 100.0 / wall, wall);
  }
  shutdown(sv[0], SHUT_RDWR);
  close(sv[0]);
  sink.join();
  close(sv[1]);
  return 0;
}

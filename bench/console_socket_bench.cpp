// The CPU a door uses while it waits for a key, with no watcher on its
// console socket, with one attached that reads nothing, and after a watcher
// sent 10 MB of random bytes and went in the middle of a sequence; the
// three should not differ measurably.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "bench_door.h"
#include "door.h"
#include "platform/linux/console_mux.h"
#include "platform/linux/console_socket.h"
#include "platform/linux/fd_link.h"
#include "term/door_device.h"
#include "term/fossil.h"
#include "term/utils.h"

namespace {

using Clock = std::chrono::steady_clock;

// A door as start-up leaves it, on a line that never brings a byte, with its
// console on a socket at path.
std::unique_ptr<Door> started_door(int in_fd, int out_fd, const std::string& path) {
  auto door = bench::door_on_line(in_fd, out_fd);
  std::string error;
  auto socket = platform::open_console_socket(path, error);
  if (!socket) {
    std::fprintf(stderr, "console socket: %s\n", error.c_str());
    std::exit(1);
  }
  door->dev.keyboard = platform::join_keyboards(socket, nullptr);
  door->dev.view = platform::join_views(socket, nullptr);
  bench::start_door(*door);
  return door;
}

int connect_to(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  return connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? fd : -1;
}

// CPU per cent of the door while it waits seconds for a key.
double idle_cpu(Door& door, int seconds) {
  const bench::CpuMeter meter;
  term::delay_ms(door, static_cast<uint16_t>(seconds * 1000));
  return meter.percent();
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const std::string dir =
      std::filesystem::temp_directory_path() / ("tavisel-bench-" + std::to_string(getpid()));
  std::filesystem::create_directory(dir);
  const std::string path = dir + "/console.sock";
  int quiet[2];
  if (pipe(quiet) != 0) return 1;
  int null = open("/dev/null", O_WRONLY);
  {
    auto door = started_door(quiet[0], null, path);
    std::printf("no watcher:     %.3f%% CPU over %d s\n", idle_cpu(*door, seconds), seconds);

    // One that never reads: its socket is filled with pictures first, so the
    // door holds an update it cannot send for the whole wait.
    int watcher = connect_to(path);
    if (watcher < 0) return 1;
    for (int n = 0; n < 200; ++n) {
      for (int row = 1; row <= 23; ++row)
        for (int col = 1; col <= 80; ++col)
          door->screen.put(col, row,
                           {static_cast<uint8_t>('A' + (row + col + n) % 26),
                            static_cast<uint8_t>(1 + (col + n) % 15)});
      door->dev.view->render(door->screen);
    }
    std::printf("stuck watcher:  %.3f%% CPU over %d s\n", idle_cpu(*door, seconds), seconds);
    close(watcher);

    // A flood of random bytes, then gone in the middle of an escape sequence.
    int noisy = connect_to(path);
    if (noisy < 0) return 1;
    std::atomic<bool> sent{false};
    std::thread writer([&] {
      std::mt19937 random(13);
      std::string flood(10 << 20, '\0');
      for (char& c : flood) c = static_cast<char>(random() & 0xFF);
      flood += "\x1b[1;";
      for (std::string_view rest = flood; !rest.empty();) {
        ssize_t n = write(noisy, rest.data(), rest.size());
        if (n <= 0) break;
        rest.remove_prefix(static_cast<size_t>(n));
      }
      close(noisy);
      sent = true;
    });
    while (!sent) term::delay_ms(*door, 100);  // the door reads it all meanwhile
    writer.join();
    term::delay_ms(*door, 500);  // and notices its end
    while (door->dev.keyboard->key_pressed()) door->dev.keyboard->read_key();
    std::printf("after a flood:  %.3f%% CPU over %d s\n", idle_cpu(*door, seconds), seconds);
  }
  close(null);
  close(quiet[0]);
  close(quiet[1]);
  std::filesystem::remove_all(dir);
  return 0;
}

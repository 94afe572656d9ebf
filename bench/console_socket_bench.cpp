// The CPU a door uses while it waits for a key, with no watcher on its
// console socket, with one attached that reads nothing, and after a watcher
// sent 2 MB of random bytes and went in the middle of a sequence; the
// three should not differ measurably. Then the time from a caller's key to
// the door's answer, with no watcher and while a watcher floods the door
// with keys: the caller's keys come first, so the two stay close.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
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
#include <vector>

#include "bench_door.h"
#include "door.h"
#include "platform/linux/console_mux.h"
#include "platform/linux/console_socket.h"
#include "platform/linux/fd_link.h"
#include "term/door_device.h"
#include "term/fossil.h"
#include "term/keys.h"
#include "term/std_output.h"
#include "term/utils.h"

namespace {
namespace FILE_LOCAL {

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

// Milliseconds from each of the caller's keys to the door's answer: the
// door answers every key from the caller and reads (and drops) the sysop's.
// With flood, a watcher sends random keys all the while.
std::vector<double> key_to_answer(Door& door, int caller, const std::string& path, bool flood,
                                  int keys) {
  std::atomic<bool> done{false};
  std::thread noisy;
  int watcher = -1;
  if (flood) {
    watcher = connect_to(path);
    noisy = std::thread([&] {
      std::mt19937 random(7);
      std::string chunk(4096, '\0');
      while (!done) {
        for (char& c : chunk) c = static_cast<char>(random() & 0xFF);
        if (write(watcher, chunk.data(), chunk.size()) <= 0) break;
      }
    });
  }
  std::vector<double> ms;
  std::thread player([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the flood is under way
    for (int i = 0; i < keys; ++i) {
      const auto sent = Clock::now();
      if (write(caller, "k", 1) != 1) break;
      char answer = 0;
      if (read(caller, &answer, 1) != 1) break;
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    done = true;
    if (write(caller, "q", 1) != 1) return;
  });
  for (;;) {
    const uint8_t k = term::read_key(door);
    if (door.keys.last_key_local) continue;
    if (k == 'q') break;
    term::std_write(door, "A");
    door.dev.link->flush();
  }
  player.join();
  if (flood) {
    shutdown(watcher, SHUT_WR);
    noisy.join();
    close(watcher);
    term::delay_ms(door, 200);
    while (door.dev.keyboard->key_pressed()) door.dev.keyboard->read_key();
  }
  return ms;
}

void print_latency(const char* what, std::vector<double> ms) {
  if (ms.empty()) {
    std::printf("%s no answers\n", what);
    return;
  }
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) {
    return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))];
  };
  std::printf("%s median %.2f ms, 99th %.2f ms, worst %.2f ms over %zu keys\n", what, at(0.5),
              at(0.99), ms.back(), ms.size());
}

int run(int argc, char** argv) {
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
      std::string flood(2 << 20, '\0');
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
    // The door reads every key of it meanwhile: none is dropped, so the
    // writer is done only when the door has taken them all.
    while (!sent)
      if (term::wait_for_key(*door, 100)) term::read_key(*door);
    writer.join();
    term::delay_ms(*door, 500);  // and notices its end
    while (door->dev.keyboard->key_pressed()) door->dev.keyboard->read_key();
    std::printf("after a flood:  %.3f%% CPU over %d s\n", idle_cpu(*door, seconds), seconds);
  }
  {
    // The caller on a socket of its own, answered key by key.
    int line[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0) return 1;
    std::filesystem::remove(path);
    auto door = started_door(line[0], line[0], path);
    const int keys = seconds >= 10 ? 300 : 100;
    print_latency("caller's key to answer, no watcher:       ",
                  key_to_answer(*door, line[1], path, false, keys));
    print_latency("caller's key to answer, a watcher floods: ",
                  key_to_answer(*door, line[1], path, true, keys));
    door.reset();
    close(line[1]);
  }
  close(null);
  close(quiet[0]);
  close(quiet[1]);
  std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace FILE_LOCAL
}  // namespace

int main(int argc, char** argv) { return FILE_LOCAL::run(argc, argv); }

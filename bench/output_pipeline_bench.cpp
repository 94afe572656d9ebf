// The output pipeline (door_write, the caller's line discarding what it is
// sent) beside libvterm in 8-bit mode and a plain ANSI interpreter, each
// drawing the same generated art into an 80x25 screen; and the write calls
// per 4 KiB sent on a real pseudo-terminal.
//
//   tavisel_bench [MB [TRIALS]]      the table (MB of each art per trial)
//   tavisel_bench --one ENGINE ART MB  one pass, for callgrind: ENGINE is
//       door, door-telnet, door-utf8, vterm or plain; ART menu, scroll,
//       cursor, text or avatar. Only the function
//       measured_pass counts (--toggle-collect=*measured_pass*).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "art.h"
#include "bench_door.h"
#include "door.h"
#include "plain_ansi.h"
#include "platform/linux/fd_link.h"
#include "term/door_device.h"
#include "term/fossil.h"

namespace {
namespace FILE_LOCAL {

using Clock = std::chrono::steady_clock;
constexpr size_t kWriteSize = 4096;  // how a terminal gets its bytes from the line

// door_telnet and door_utf8: the door on a line with telnet framing, and with
// telnet framing and UTF-8 as well.
enum class Engine { door, door_telnet, door_utf8, vterm, plain };

struct Art {
  const char* name;
  std::string bytes;
  bool avatar;
};

// Descriptors the door's line uses while the pipeline is measured: input
// that never comes, output that is thrown away.
struct QuietLine {
  int in[2] = {-1, -1};
  int null = -1;
  QuietLine() {
    if (pipe(in) != 0) std::exit(1);
    null = open("/dev/null", O_WRONLY);
  }
  ~QuietLine() {
    close(in[0]);
    close(in[1]);
    close(null);
  }
};

// One engine over the whole art, in the pieces a line delivers.
__attribute__((noinline)) void measured_pass(Engine engine, const Art& art, QuietLine& line) {
  const std::string& s = art.bytes;
  switch (engine) {
    case Engine::door:
    case Engine::door_telnet:
    case Engine::door_utf8: {
      bench::DoorLine options{.avatar = art.avatar};
      options.link.telnet = engine != Engine::door;
      options.link.utf8 = engine == Engine::door_utf8;
      auto door = bench::started_door(line.in[0], line.null, options);
      for (size_t at = 0; at < s.size(); at += kWriteSize)
        term::door_write(*door, std::string_view(s).substr(at, kWriteSize));
      door->dev.link->drain(5000);
      break;
    }
    case Engine::vterm: {
      VTerm* vt = vterm_new(25, 80);
      vterm_set_utf8(vt, 0);
      VTermScreen* vs = vterm_obtain_screen(vt);
      vterm_screen_reset(vs, 1);
      for (size_t at = 0; at < s.size(); at += kWriteSize)
        vterm_input_write(vt, s.data() + at, std::min(kWriteSize, s.size() - at));
      vterm_free(vt);
      break;
    }
    case Engine::plain: {
      auto screen = std::make_unique<bench::PlainAnsi>();
      for (size_t at = 0; at < s.size(); at += kWriteSize)
        screen->feed(std::string_view(s).substr(at, kWriteSize));
      if (screen->at(0, 0).ch == 0) std::puts("");  // keeps the work
      break;
    }
  }
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Load only ever adds time: the fastest trial is the nearest to a quiet machine.
double fastest(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// Screens made by other means (drawn by hand, another program's output): the
// files of a directory, each up to its end-of-file mark, over and over.
std::string drawn_art(const std::string& dir, size_t size) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  std::string one;
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    one += bytes.substr(0, bytes.find('\x1a'));
  }
  std::string s;
  while (!one.empty() && s.size() < size) s += one;
  return s;
}

// The avatar art last: it has no reference engines.
std::vector<Art> make_art(size_t size) {
  std::vector<Art> arts = {{"menu", bench::menu_art(size), false},
                           {"scroll", bench::scrolling_art(size), false},
                           {"cursor", bench::positioned_art(size), false},
                           {"text", bench::text_art(size), false}};
  const char* dir = std::getenv("TAVISEL_BENCH_ART");
  if (dir && *dir) {
    std::string drawn = drawn_art(dir, size);
    if (!drawn.empty()) arts.push_back({"drawn", std::move(drawn), false});
  }
  arts.push_back({"avatar", bench::avatar_art(size), true});
  return arts;
}

// The door's write calls per 4 KiB sent to a pseudo-terminal whose other end
// a reader empties as fast as it can.
double writes_per_4k(const std::string& art) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -1;
  termios t{};
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    char buf[65536];
    while (!done) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) > 0 && read(master, buf, sizeof buf) <= 0) break;
    }
  });
  int quiet[2];
  if (pipe(quiet) != 0) std::exit(1);
  double per = -1;
  {
    auto door = bench::started_door(quiet[0], slave);
    auto* link = dynamic_cast<platform::FdLink*>(door->dev.link.get());
    const uint64_t before = link->stream().write_calls();
    for (size_t at = 0; at < art.size(); at += kWriteSize)
      term::door_write(*door, std::string_view(art).substr(at, kWriteSize));
    door->dev.link->drain(10000);
    per = static_cast<double>(link->stream().write_calls() - before) * 4096.0 /
          static_cast<double>(art.size());
  }
  done = true;
  reader.join();
  close(quiet[0]);
  close(quiet[1]);
  close(slave);
  close(master);
  return per;
}

int one_pass(const char* engine_name, const char* art_name, double mb) {
  Engine engine = std::strcmp(engine_name, "vterm") == 0         ? Engine::vterm
                  : std::strcmp(engine_name, "plain") == 0       ? Engine::plain
                  : std::strcmp(engine_name, "door-telnet") == 0 ? Engine::door_telnet
                  : std::strcmp(engine_name, "door-utf8") == 0   ? Engine::door_utf8
                                                                 : Engine::door;
  for (Art& art : make_art(static_cast<size_t>(mb * 1e6))) {
    if (std::strcmp(art.name, art_name) != 0) continue;
    QuietLine line;
    measured_pass(engine, art, line);
    std::printf("bytes %zu\n", art.bytes.size());
    return 0;
  }
  std::fprintf(stderr, "no art named %s\n", art_name);
  return 2;
}

int run(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "--one") == 0)
    return one_pass(argv[2], argv[3], std::atof(argv[4]));
  const double mb = argc > 1 ? std::atof(argv[1]) : 8;
  const int trials = argc > 2 ? std::atoi(argv[2]) : 7;
  const std::vector<Art> arts = make_art(static_cast<size_t>(mb * 1e6));
  const Engine engines[] = {Engine::door, Engine::vterm, Engine::plain};

  // Trials interleaved: each takes every art through every engine in turn, so
  // that a change in the machine's speed falls on all of them alike.
  std::vector<std::vector<std::vector<double>>> seconds(arts.size(),
                                                        std::vector<std::vector<double>>(3));
  QuietLine line;
  for (int t = 0; t < trials; ++t)
    for (size_t a = 0; a < arts.size(); ++a)
      for (int e = 0; e < 3; ++e) {
        if (arts[a].avatar && engines[e] != Engine::door) continue;
        auto start = Clock::now();
        measured_pass(engines[e], arts[a], line);
        seconds[a][e].push_back(std::chrono::duration<double>(Clock::now() - start).count());
      }

  std::printf("pipeline: %.1f MB of each art, %d interleaved trials, medians\n", mb, trials);
  std::printf("  %-7s %6s %9s %9s %9s %11s %11s\n", "art", "esc%", "door MB/s", "vterm", "plain",
              "door/vterm", "door/plain");
  const double door_menu = median(seconds[0][0]);
  for (size_t a = 0; a < arts.size(); ++a) {
    const double size = static_cast<double>(arts[a].bytes.size()) / 1e6;
    const double d = median(seconds[a][0]);
    const double share = bench::escape_share(arts[a].bytes, arts[a].avatar) * 100;
    if (arts[a].avatar) {
      const double per_menu_byte =
          static_cast<double>(arts[a].bytes.size()) / static_cast<double>(arts[0].bytes.size());
      std::printf(
          "  %-7s %5.1f%% %9.1f %9s %9s %11s %11s  (per byte %.2fx the menu art's time; "
          "fastest trials %.2fx)\n",
          arts[a].name, share, size / d, "-", "-", "-", "-", d / per_menu_byte / door_menu,
          fastest(seconds[a][0]) / per_menu_byte / fastest(seconds[0][0]));
      continue;
    }
    const double v = median(seconds[a][1]), p = median(seconds[a][2]);
    std::printf("  %-7s %5.1f%% %9.1f %9.1f %9.1f %10.2fx %10.2fx\n", arts[a].name, share, size / d,
                size / v, size / p, v / d, p / d);
  }
  // How the reader keeps up varies from run to run: the median of several.
  std::vector<double> writes;
  for (int t = 0; t < std::max(trials, 5); ++t)
    writes.push_back(writes_per_4k(arts[0].bytes.substr(0, 1 << 20)));
  std::printf("writes: %.2f write calls per 4 KiB sent on a pseudo-terminal (menu art, median)\n",
              median(writes));
  return 0;
}

}  // namespace FILE_LOCAL
}  // namespace

int main(int argc, char** argv) { return FILE_LOCAL::run(argc, argv); }

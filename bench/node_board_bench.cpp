// The node board idle: tavisel-setup nodes on a pseudo-terminal of 80x24
// beside the served demo with one call in its menu, its processor time over
// a quiet stretch (65 s by default) from the scheduler's account, and its
// wake-ups; beside it, in the same run, a process that looks once a second
// (what a board that polled its files would cost at the least).
//
//   tavisel_node_board_bench [SECONDS]
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_door.h"
#include "demo.h"

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Times the process went to sleep of its own accord: its wake-ups.
long long sleeps(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atoll(line.c_str() + 24);
  return -1;
}

pid_t spawn(const std::vector<std::string>& args, int in, int out) {
  pid_t pid = fork();
  if (pid == 0) {
    if (in >= 0) dup2(in, 0);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Reads fd until text comes or the time is up.
bool read_until(int fd, const std::string& text, int timeout_ms) {
  std::string got;
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (got.find(text) == std::string::npos) {
    if (Clock::now() > end) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, static_cast<size_t>(n));
  }
  return true;
}

struct Idle {
  double share = 0;  // of one core, in per cent
  long long wakeups = 0;
};

// Each process's share of a core and its wake-ups over the same stretch; the
// pty's master is drained meanwhile so that the board never blocks.
std::vector<Idle> measure(const std::vector<pid_t>& pids, int seconds, int drain) {
  std::vector<double> cpu0;
  std::vector<long long> sleeps0;
  for (pid_t pid : pids) {
    cpu0.push_back(bench::process_cpu_ns(pid));
    sleeps0.push_back(sleeps(pid));
  }
  const auto start = Clock::now(), end = start + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    pollfd p{drain, POLLIN, 0};
    if (poll(&p, 1, 500) > 0) {
      char buf[4096];
      (void)!read(drain, buf, sizeof buf);
    }
  }
  const double wall_ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  std::vector<Idle> out;
  for (size_t i = 0; i < pids.size(); ++i)
    out.push_back({100.0 * (bench::process_cpu_ns(pids[i]) - cpu0[i]) / wall_ns,
                   sleeps(pids[i]) - sleeps0[i]});
  return out;
}

int run(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 65;
  char templ[] = "/tmp/tavisel-board-bench-XXXXXX";
  if (!mkdtemp(templ)) return 1;
  const std::string root = std::string(templ) + "/";
  if (!setup::write_demo_tree(root).ok()) return 1;

  int log[2];
  if (pipe2(log, O_CLOEXEC) != 0) return 1;
  const pid_t server = spawn(
      {TAVISEL_SETUP_BINARY, "play", root, "--serve", "0", "--door", TAVISEL_BINARY}, -1, log[1]);
  close(log[1]);
  std::string said;
  int port = 0;
  for (char buf[512]; said.find("Ctrl-C stops.") == std::string::npos;) {
    ssize_t n = read(log[0], buf, sizeof buf);
    if (n <= 0) break;
    said.append(buf, static_cast<size_t>(n));
  }
  if (size_t at = said.find("127.0.0.1:"); at != std::string::npos)
    port = std::atoi(said.c_str() + at + 10);
  int caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (port == 0 || connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      !read_until(caller, "Goodbye, log off", 15000)) {
    std::fprintf(stderr, "node board bench: the served demo did not answer\n");
    kill(server, SIGINT);
    return 1;
  }

  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 24;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return 1;
  fcntl(master, F_SETFD, FD_CLOEXEC);
  const pid_t board = spawn({TAVISEL_SETUP_BINARY, "nodes", "--ra", root + "RA/", "--sockets",
                             root + "sockets/node%N.sock"},
                            slave, slave);
  close(slave);
  if (!read_until(master, "MAIN", 10000)) {
    std::fprintf(stderr, "node board bench: the board shows no call\n");
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));  // settled

  // The reference: one look a second, and nothing else.
  const pid_t looker = fork();
  if (looker == 0) {
    for (;;) poll(nullptr, 0, 1000);
  }
  std::printf("node board idle over %d s (80x24, one served call in its menu):\n", seconds);
  const std::vector<Idle> idle = measure({board, looker}, seconds, master);
  std::printf("  tavisel-setup nodes:   %.4f%% of a core, %lld wake-ups\n", idle[0].share,
              idle[0].wakeups);
  std::printf("  a look once a second:  %.4f%% of a core, %lld wake-ups\n", idle[1].share,
              idle[1].wakeups);

  kill(looker, SIGKILL);
  waitpid(looker, nullptr, 0);
  (void)!write(master, "q", 1);
  waitpid(board, nullptr, 0);
  close(caller);
  kill(server, SIGINT);
  waitpid(server, nullptr, 0);
  close(master);
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}

}  // namespace FILE_LOCAL
}  // namespace

int main(int argc, char** argv) { return FILE_LOCAL::run(argc, argv); }

// The built door as a BBS starts it for a remote caller, on the demo tree:
// exec to the first byte and to the menu fully drawn (the last byte before
// the line goes quiet), beside a trivial program writing one byte and a plain
// writer sending the very bytes the door sent on the same kind of line; the
// same with a 64 KiB menu screen. Each on a pseudo-terminal and on the served
// path (a TCP socket with telnet framing, in code page 437 and in UTF-8).
// Then the door with 1,000 lines in USERON.BBS and with 1,000 menus in
// TAVISEL.DAT (beside a program that only reads that TAVISEL.DAT), the door idle in its menu beside
// a select() loop of 1 ms (both at once), and its peak memory.
//
//   tavisel_start_bench [ROUNDS [IDLE_SECONDS]]
//   tavisel_start_bench --instructions   the door's instructions per byte sent
//       over its whole run under callgrind, on each kind of line: the 64 KiB
//       screen's run less the small one's, per byte more it sent
// TAVISEL_BENCH_DOOR names another door program to run (an older build, to
// hold two side by side); TAVISEL_BENCH_DOOR_B one more, run in the same
// rounds beside it (menu drawn, small and 64 KiB, on the pseudo-terminal).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "art.h"
#include "bench_door.h"
#include "demo.h"
#include "door_data.h"
#include "play_session.h"
#include "records/useron_record.h"

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kNode = 2;
int quiet_ms = 300;  // no byte for this long: the screen is drawn

struct Run {
  double first_ms = -1, last_ms = -1;
  double cpu_ms = -1;          // user and system time from exec to exit
  long page_faults = -1;       // minor and major, from exec to exit
  double idle_cpu_share = -1;  // of one core, while idle
  long peak_kb = -1;
  std::string output;
};

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

long peak_kb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Reads what has come within wait_ms; false once the line is closed.
bool read_some(int master, int wait_ms, std::string& into) {
  pollfd p{master, POLLIN, 0};
  if (poll(&p, 1, wait_ms) <= 0) return true;
  char buf[65536];
  ssize_t n = read(master, buf, sizeof buf);
  if (n <= 0) return false;
  into.append(buf, static_cast<size_t>(n));
  return true;
}

// The caller's line a run gets: a pseudo-terminal as standard input and
// output, or the served path, a TCP connection on the loopback with telnet
// framing as descriptor 3 (the door) or standard output (the references).
struct Line {
  const char* name;
  bool served;
  const char* charset;  // TAVISEL_CHARSET on the served path
};
constexpr Line kLines[] = {
    {"pty", false, ""}, {"telnet cp437", true, "cp437"}, {"telnet UTF-8", true, "utf-8"}};

// Both ends of a fresh TCP connection on the loopback: [0] ours, [1] the program's.
bool tcp_pair(int fds[2]) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  bool ok = listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&addr), length) == 0 &&
            listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length) == 0;
  fds[0] = ok ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  ok = ok && fds[0] >= 0 && connect(fds[0], reinterpret_cast<sockaddr*>(&addr), length) == 0;
  fds[1] = ok ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  if (listener >= 0) close(listener);
  return ok && fds[1] >= 0;
}

// Runs argv on a fresh line of the given kind, until its output has been
// quiet for a while; then, for idle_seconds, how much CPU it takes waiting;
// then ends it.
Run run_on(const Line& line, const std::vector<std::string>& argv,
           const std::vector<std::string>& env, const std::string& cwd, double idle_seconds = 0) {
  Run r;
  int master = -1, slave = -1;
  if (line.served) {
    int fds[2];
    if (!tcp_pair(fds)) return r;
    master = fds[0];
    slave = fds[1];
  } else {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return r;
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
  }
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  const auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    dup2(line.served ? null : slave, 0);
    dup2(slave, 1);
    if (line.served) dup2(slave, 3);
    dup2(null, 2);
    close(master);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(slave);
  bool open = true;
  while (open && r.output.empty() && ms_since(start) < 10000)
    open = read_some(master, 100, r.output);
  r.first_ms = ms_since(start);
  r.last_ms = r.first_ms;
  while (open) {
    size_t had = r.output.size();
    open = read_some(master, quiet_ms, r.output);
    if (r.output.size() == had) break;
    r.last_ms = ms_since(start);
  }
  if (idle_seconds > 0 && open) {
    const double before = bench::process_cpu_ns(pid);
    const auto idle_start = Clock::now();
    while (open && ms_since(idle_start) < idle_seconds * 1000)
      open = read_some(master, 200, r.output);
    const double wall_ns = ms_since(idle_start) * 1e6;
    r.idle_cpu_share = (bench::process_cpu_ns(pid) - before) / wall_ns;
    r.peak_kb = peak_kb(pid);
  }
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  pid_t done = 0;
  for (int i = 0; i < 500 && (done = wait4(pid, &status, WNOHANG, &usage)) == 0; ++i) {
    std::string rest;
    read_some(master, 10, rest);
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    done = wait4(pid, &status, 0, &usage);
  }
  // The CPU time a loaded machine hardly moves, from exec to exit.
  if (done == pid)
    r.cpu_ms = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  if (done == pid) r.page_faults = usage.ru_minflt + usage.ru_majflt;
  close(master);
  return r;
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void put_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A demo tree with a remote caller on node 2, in one of the variants.
struct Tree {
  std::string dir;
  setup::DemoLayout layout;
  std::string exitinfo, useron;  // as the door must find them before each run

  explicit Tree(const std::string& name) : dir(make_dir(name)), layout(dir) {
    if (!setup::write_demo_tree(dir).ok()) std::exit(1);
    std::string error;
    if (!setup::prepare_remote_node(layout, kNode, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    save();
  }
  ~Tree() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static std::string make_dir(const std::string& name) {
    std::string d =
        (fs::temp_directory_path() / ("tavisel-bench-" + name + "-" + std::to_string(getpid())))
            .string();
    fs::remove_all(d);
    fs::create_directories(d);
    return d + "/";
  }
  std::string useron_path() const { return layout.ra_dir() + "USERON.BBS"; }
  std::string exitinfo_path() const { return layout.node_dir(kNode) + "EXITINFO.BBS"; }
  void save() {
    exitinfo = slurp(exitinfo_path());
    useron = slurp(useron_path());
  }
  void restore() const {
    put_file(exitinfo_path(), exitinfo);
    put_file(useron_path(), useron);
  }

  void big_screen(size_t size) { put_file(layout.door_dir() + "MAIN.ANS", bench::menu_art(size)); }

  // Lines 3 and up taken by other callers, up to `lines` lines in all.
  void useron_lines(int lines) {
    std::string bytes = slurp(useron_path());
    bytes.resize(size_t{2} * UseronRecord::kSize);
    CallerRecord other = setup::demo_caller_record();
    for (int line = 3; line <= lines; ++line) {
      setup::make_remote_caller(other, "Caller " + std::to_string(line));
      bytes += setup::demo_useron_record(other, line);
    }
    put_file(useron_path(), bytes);
    save();
  }

  // Other menus ahead of the demo's own, `menus` in all.
  void menu_records(size_t menus) {
    setup::LoadedDoor loaded = setup::read_door_files(layout.door_dir());
    std::vector<MenuConfigRecord>& list = loaded.data.menus;
    std::vector<MenuConfigRecord> filler;
    for (size_t i = list.size(); i < menus; ++i) {
      MenuConfigRecord r = list.back();
      r.set_menu_name("X" + std::to_string(i));
      filler.push_back(r);
    }
    list.insert(list.begin(), filler.begin(), filler.end());
    if (!setup::write_door_files(loaded.data, layout.door_dir()).ok()) std::exit(1);
  }

  std::vector<std::string> env(const Line& line) const {
    std::vector<std::string> e = setup::door_environment(layout, line.served, line.charset);
    for (auto& v : e)
      if (v.rfind("TAVISEL_CONSOLE=", 0) == 0) v = "TAVISEL_CONSOLE=none";
    e.push_back("TAVISEL_NODE=" + std::to_string(kNode));
    return e;
  }
  Run door(const Line& line = kLines[0], double idle_seconds = 0) const {
    return door_program(door_a(), line, idle_seconds);
  }
  Run door_program(const std::string& program, const Line& line = kLines[0],
                   double idle_seconds = 0, const std::vector<std::string>& before = {}) const {
    restore();
    std::vector<std::string> argv = before;
    argv.push_back(program);
    return run_on(line, argv, env(line), layout.node_dir(kNode), idle_seconds);
  }
  static std::string door_a() {
    const char* other = std::getenv("TAVISEL_BENCH_DOOR");
    return other && *other ? other : TAVISEL_BINARY;
  }
};

Run reference(const std::vector<std::string>& args, const Line& line = kLines[0],
              double idle_seconds = 0) {
  std::vector<std::string> argv = {REFERENCE_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_on(line, argv, {"PATH=/usr/bin:/bin"}, "/", idle_seconds);
}

struct Figures {
  std::vector<double> first, last, cpu, faults;
  void add(const Run& r) {
    first.push_back(r.first_ms);
    last.push_back(r.last_ms);
    cpu.push_back(r.cpu_ms);
    faults.push_back(static_cast<double>(r.page_faults));
  }
};

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// Instructions the door executes over a whole run under callgrind, on each
// kind of line, for the small menu and the 64 KiB screen: the difference per
// byte more sent is what a byte costs, start-up left out.
int instructions(Tree& small, Tree& big, Tree& users, Tree& menus) {
  quiet_ms = 3000;  // a run under callgrind is many times slower
  const std::string out =
      (fs::temp_directory_path() / ("tavisel-bench-cg-" + std::to_string(getpid()))).string();
  auto count = [&](const Tree& tree, const Line& line, size_t& bytes) {
    Run r =
        tree.door_program(Tree::door_a(), line, 0,
                          {"/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=" + out});
    bytes = r.output.size();
    std::ifstream f(out);
    std::string word;
    double total = -1;
    while (f >> word)
      if (word == "totals:" && f >> total) break;
    fs::remove(out);
    return total;
  };
  std::printf(
      "instructions per byte sent, whole door run (callgrind, 64 KiB screen less the menu):\n");
  double plain = 0;
  for (const Line& line : kLines) {
    size_t small_bytes = 0, big_bytes = 0;
    const double a = count(small, line, small_bytes), b = count(big, line, big_bytes);
    const double per = (b - a) / static_cast<double>(big_bytes - small_bytes);
    if (&line == &kLines[0]) plain = per;
    std::printf("  %-13s %6.1f (%zu and %zu bytes sent)  %.2fx the pseudo-terminal's\n", line.name,
                per, small_bytes, big_bytes, per / plain);
  }
  size_t bytes = 0;
  const double one = count(small, kLines[0], bytes);
  const double lines = count(users, kLines[0], bytes), records = count(menus, kLines[0], bytes);
  std::printf(
      "instructions of the whole run (pty): the menu %.0f; 1,000 lines in USERON.BBS %.0f: "
      "%.3fx; 1,000 menus in TAVISEL.DAT %.0f: %.3fx\n",
      one, lines, lines / one, records, records / one);
  return 0;
}

int run(int argc, char** argv) {
  Tree small("small"), big("big"), users("useron"), menus("menus");
  big.big_screen(64 * 1024);
  users.useron_lines(1000);
  menus.menu_records(1000);
  if (argc > 1 && std::string(argv[1]) == "--instructions")
    return instructions(small, big, users, menus);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
  const double idle_seconds = argc > 2 ? std::atof(argv[2]) : 65;

  // The plain writers send what the door sent for the same screen on the
  // same kind of line.
  struct Sent {
    std::string small, big;
  };
  std::vector<Sent> sent;
  for (const Line& line : kLines) {
    // The process's own names: benchmarks run at once on a shared machine
    // must not write over each other's files.
    const std::string tag = std::to_string(getpid()) + "-" + std::to_string(sent.size());
    Sent s{fs::temp_directory_path() / ("tavisel-bench-small" + tag + ".out"),
           fs::temp_directory_path() / ("tavisel-bench-big" + tag + ".out")};
    put_file(s.small, small.door(line).output);
    put_file(s.big, big.door(line).output);
    sent.push_back(s);
  }

  // A second door build, run in the same rounds, for an A/B that a loaded
  // machine moves alike.
  const char* b = std::getenv("TAVISEL_BENCH_DOOR_B");
  const std::string door_b = b ? b : "";
  std::map<std::string, Figures> f;
  for (int i = 0; i < rounds; ++i) {
    for (size_t l = 0; l < std::size(kLines); ++l) {
      const Line& line = kLines[l];
      const std::string n = line.name;
      f[n + " door"].add(small.door(line));
      f[n + " writer"].add(reference({"file", sent[l].small}, line));
      f[n + " door 64K"].add(big.door(line));
      f[n + " writer 64K"].add(reference({"file", sent[l].big}, line));
    }
    f["byte"].add(reference({"byte"}));
    f["door useron"].add(users.door());
    f["door menus"].add(menus.door());
    f["read menus"].add(reference({"read", menus.layout.door_dir() + "TAVISEL.DAT"}));
    f["read menu"].add(reference({"read", small.layout.door_dir() + "TAVISEL.DAT"}));
    if (!door_b.empty()) {
      f["B"].add(small.door_program(door_b));
      f["B 64K"].add(big.door_program(door_b));
      f["B useron"].add(users.door_program(door_b));
      f["B menus"].add(menus.door_program(door_b));
    }
  }
  auto med = [&](const std::string& k, bool last) {
    return quantile(last ? f[k].last : f[k].first, 0.5);
  };
  auto p90 = [&](const std::string& k) { return quantile(f[k].first, 0.9); };
  auto p90_last = [&](const std::string& k) { return quantile(f[k].last, 0.9); };
  auto cpu = [&](const std::string& k) { return quantile(f[k].cpu, 0.5); };
  // Per run, from the first byte to the last: the start-up's noise drops out.
  auto drawing = [&](const std::string& k) {
    std::vector<double> d;
    for (size_t i = 0; i < f[k].first.size(); ++i) d.push_back(f[k].last[i] - f[k].first[i]);
    return quantile(d, 0.5);
  };

  std::printf("start-up: %d interleaved rounds, medians (ms), p90 beside them\n", rounds);
  std::printf("  one-byte program on a pseudo-terminal: first byte %.1f (p90 %.1f)\n",
              med("byte", false), p90("byte"));
  for (size_t l = 0; l < std::size(kLines); ++l) {
    const std::string n = kLines[l].name;
    const std::string d = n + " door", w = n + " writer", d64 = d + " 64K", w64 = w + " 64K";
    std::printf("  %s:\n", n.c_str());
    std::printf("    exec to first byte:  door %.1f (p90 %.1f): %.2fx the one-byte program\n",
                med(d, false), p90(d), med(d, false) / med("byte", false));
    std::printf(
        "    menu drawn, %zu B:   door %.1f (p90 %.1f), plain writer %.1f (p90 %.1f): %.2fx\n",
        slurp(sent[l].small).size(), med(d, true), p90_last(d), med(w, true), p90_last(w),
        med(d, true) / med(w, true));
    std::printf(
        "    menu drawn, %zu B:  door %.1f (p90 %.1f), plain writer %.1f (p90 %.1f): %.2fx\n",
        slurp(sent[l].big).size(), med(d64, true), p90_last(d64), med(w64, true), p90_last(w64),
        med(d64, true) / med(w64, true));
    std::printf("    64K, first byte to drawn: door %.2f, plain writer %.2f\n", drawing(d64),
                drawing(w64));
    std::printf(
        "    CPU, exec to exit (user + system, ms): door %.2f, 64K %.2f; writer %.2f, 64K %.2f\n",
        cpu(d), cpu(d64), cpu(w), cpu(w64));
  }
  auto faults = [&](const std::string& k) { return quantile(f[k].faults, 0.5); };
  std::printf(
      "  page faults, exec to exit (pty): door %.0f, 64K %.0f, 1,000 USERON.BBS lines %.0f, 1,000 "
      "TAVISEL.DAT menus %.0f; plain writer %.0f; one-byte %.0f\n",
      faults("pty door"), faults("pty door 64K"), faults("door useron"), faults("door menus"),
      faults("pty writer"), faults("byte"));
  if (!door_b.empty())
    std::printf(
        "  door B (%s): first byte %.1f (p90 %.1f): %.2fx; menu drawn %.1f: %.2fx, 64K %.1f: "
        "%.2fx; CPU %.2f, 64K %.2f; 64K first byte to drawn %.2f\n",
        door_b.c_str(), med("B", false), p90("B"), med("B", false) / med("byte", false),
        med("B", true), med("B", true) / med("pty writer", true), med("B 64K", true),
        med("B 64K", true) / med("pty writer 64K", true), cpu("B"), cpu("B 64K"), drawing("B 64K"));
  // The scale runs of both doors, each against its own one-record run.
  auto scale = [&](const char* what, const std::string& a, const std::string& a_one) {
    std::printf(
        "  %s:   %.1f against %.1f: %.2fx (CPU %.2f against %.2f: %.2fx; page faults %.0f against "
        "%.0f)\n",
        what, med(a, true), med(a_one, true), med(a, true) / med(a_one, true), cpu(a), cpu(a_one),
        cpu(a) / cpu(a_one), faults(a), faults(a_one));
  };
  scale("1,000 lines in USERON.BBS", "door useron", "pty door");
  scale("1,000 menus in TAVISEL.DAT", "door menus", "pty door");
  if (!door_b.empty()) {
    scale("door B, 1,000 lines in USERON.BBS", "B useron", "B");
    scale("door B, 1,000 menus in TAVISEL.DAT", "B menus", "B");
  }
  // What the kernel alone takes to hand a program the 1,000 records: the
  // floor under the door's scan.
  std::printf(
      "  reading TAVISEL.DAT in 64 KiB blocks, a program of its own: 1,000 menus CPU %.2f, the "
      "demo's %.2f: %.2f ms more; the door %.2f ms more\n",
      cpu("read menus"), cpu("read menu"), cpu("read menus") - cpu("read menu"),
      cpu("door menus") - cpu("pty door"));

  if (idle_seconds > 0) {
    // Side by side, so that the minute the call watch waits for passes once.
    Run idle, loop;
    std::thread door_thread([&] { idle = small.door(kLines[0], idle_seconds); });
    loop = reference({"select"}, kLines[0], idle_seconds);
    door_thread.join();
    std::printf(
        "idle in the menu over %.0f s: door %.5f%% of a core, select(1 ms) loop %.3f%%; "
        "door peak memory %ld KiB\n",
        idle_seconds, idle.idle_cpu_share * 100, loop.idle_cpu_share * 100, idle.peak_kb);
  }
  for (const Sent& s : sent) {
    fs::remove(s.small);
    fs::remove(s.big);
  }
  return 0;
}

}  // namespace FILE_LOCAL
}  // namespace

int main(int argc, char** argv) { return FILE_LOCAL::run(argc, argv); }

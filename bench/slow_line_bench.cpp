// A key answered on a slow line while the bar animates: the caller's end
// reads at 2,400 or 9,600 bps (a reader that takes only as many bytes as the
// line would carry), the bar moves in each style for a while, then keys come
// one after another and each answer is timed from the key to its first byte
// at the caller's end. Every case runs in a process of its own, all at once.
//
//   tavisel_slow_line_bench [SECONDS [KEYS]]   SECONDS of animation before
//       the first key (default 60), KEYS keys (default 5) 1.7 s apart
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "animated_menu.h"
#include "bench_door.h"
#include "door.h"
#include "door/bar_styles.h"
#include "door/menu_loop.h"
#include "term/fossil.h"

namespace {
namespace FILE_LOCAL {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kAnswer = "#ANSWER#";  // no animation sends a "#"

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The caller's end: reads at the line's pace, sends each key when its time
// has come and the last one was answered, and times the answers.
std::vector<double> caller(int fd, double bps, double first_key_s, int keys) {
  std::vector<double> answers;
  const auto start = Clock::now();
  double budget = 0, next_key = first_key_s;
  bool waiting = false;
  Clock::time_point sent;
  std::string tail;
  char buffer[4096];
  while (static_cast<int>(answers.size()) < keys) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    budget = std::min(budget + bps / 10 / 100, 4096.0);  // ten bits a byte, 100 looks a second
    const auto take = static_cast<size_t>(budget);
    if (take > 0) {
      const ssize_t n = recv(fd, buffer, take, MSG_DONTWAIT);
      if (n > 0) {
        budget -= static_cast<double>(n);
        tail.append(buffer, static_cast<size_t>(n));
        const size_t at = tail.find(kAnswer);
        if (waiting && at != std::string::npos) {
          answers.push_back(seconds_since(sent));
          waiting = false;
          next_key = seconds_since(start) + 1.7;
          tail.erase(0, at + kAnswer.size());
        }
        if (tail.size() > 64) tail.erase(0, tail.size() - 64);
      } else if (n == 0) {
        break;
      }
    }
    if (!waiting && seconds_since(start) >= next_key) {
      if (send(fd, "x", 1, MSG_NOSIGNAL) != 1) break;
      sent = Clock::now();
      waiting = true;
    }
  }
  return answers;
}

// One case in a process of its own: the answers' times, written to out.
void run_case(int out, double bps, uint8_t style, double first_key_s, int keys) {
  int line[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, line) != 0) _exit(1);
  const std::string home = (std::filesystem::temp_directory_path() /
                            ("tavisel-bench-slow-" + std::to_string(getpid()) + "/"))
                               .string();
  std::filesystem::create_directories(home);
  auto door = bench::started_door(line[0], line[0], {.time_limit = 600});
  bench::animated_menu(*door, home);
  bench::set_bar_style(*door, style);
  std::vector<double> answers;
  std::thread caller_end([&] { answers = caller(line[1], bps, first_key_s, keys); });
  door::MenuLoopState state;
  for (int answered = 0; answered < keys && !door->dev.link->hung_up();) {
    door::bar_style_frame(*door, state);
    if (state.key_char == 0) continue;
    term::remote_send_string(*door, kAnswer);
    term::push_output(*door);
    ++answered;
  }
  caller_end.join();
  std::string text;
  for (double a : answers) text += std::to_string(a) + " ";
  text += "\n";
  if (write(out, text.data(), text.size()) < 0) _exit(1);
  door.reset();
  std::filesystem::remove_all(home);
  _exit(0);
}

}  // namespace FILE_LOCAL
}  // namespace

int main(int argc, char** argv) {
  const double first_key_s = argc > 1 ? std::atof(argv[1]) : 60;
  const int keys = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  struct Case {
    int bps;
    uint8_t style;
    int pipe_fd = -1;
    pid_t pid = -1;
  };
  std::vector<Case> cases;
  for (int bps : {2400, 9600})
    for (uint8_t style = 0; style <= 3; ++style) cases.push_back({bps, style});
  for (Case& c : cases) {
    int p[2];
    if (pipe(p) != 0) return 1;
    c.pid = fork();
    if (c.pid == 0) {
      close(p[0]);
      FILE_LOCAL::run_case(p[1], c.bps, c.style, first_key_s, keys);
    }
    close(p[1]);
    c.pipe_fd = p[0];
  }
  std::printf(
      "slow line: a key after %.0f s of animation, then %d more 1.7 s apart; key to the answer's "
      "first byte (s), median and max\n",
      first_key_s, keys - 1);
  for (Case& c : cases) {
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(c.pipe_fd, buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<size_t>(n));
    close(c.pipe_fd);
    waitpid(c.pid, nullptr, 0);
    std::vector<double> answers;
    for (size_t at = 0; at < text.size();) {
      size_t used = 0;
      try {
        answers.push_back(std::stod(text.substr(at), &used));
      } catch (...) {
        break;
      }
      at += used;
    }
    if (answers.empty()) {
      std::printf("  %5d bps, style %d %-20s no answer\n", c.bps, c.style,
                  bench::kBarStyleNames[c.style]);
      continue;
    }
    const double first = answers.front();
    std::sort(answers.begin(), answers.end());
    std::printf("  %5d bps, style %d %-20s %.3f, max %.3f (the first key %.3f)%s\n", c.bps, c.style,
                bench::kBarStyleNames[c.style], answers[answers.size() / 2], answers.back(), first,
                answers.back() <= 0.3 ? "" : "  (over 0.3 s)");
  }
  return 0;
}

#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace support {
namespace {
namespace FILE_LOCAL {

uint64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

}  // namespace FILE_LOCAL
}  // namespace

Process::Process(const ProcessOptions& options) {
  std::vector<std::string> env_strings;
  for (auto& [k, v] : options.env) env_strings.push_back(k + "=" + v);
  std::vector<char*> argv, envp;
  for (auto& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ != 0) return;
  // Child: only async-signal-safe calls from here.
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
  // Move the wanted descriptors out of the way first, then into place.
  std::vector<std::pair<int, int>> moves;
  // The copies close at exec: the program gets each descriptor once, where asked.
  for (auto [child, parent] : options.fds)
    moves.push_back({child, fcntl(parent, F_DUPFD_CLOEXEC, 3)});
  if (options.null_stdio) {
    int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd)
      if (!options.fds.count(fd)) dup2(null, fd);
  }
  for (auto [child, dupped] : moves) {
    dup2(dupped, child);
    int flags = fcntl(child, F_GETFD);
    fcntl(child, F_SETFD, flags & ~FD_CLOEXEC);
  }
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

Process::~Process() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
}

void Process::signal(int sig) {
  if (pid_ > 0 && !reaped_) kill(pid_, sig);
}

int Process::wait(int timeout_ms) {
  if (pid_ <= 0) return -1;
  uint64_t deadline = FILE_LOCAL::now_ms() + static_cast<uint64_t>(timeout_ms);
  while (!reaped_) {
    pid_t r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      break;
    }
    if (FILE_LOCAL::now_ms() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      reaped_ = true;
      return -1;
    }
    usleep(2000);
  }
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

RunResult run_process(ProcessOptions options, const std::string& input, int timeout_ms) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  options.fds[0] = in[0];
  options.fds[1] = out[1];
  options.fds[2] = err[1];
  RunResult result;
  {
    Process p(options);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
    }
    close(in[1]);
    uint64_t deadline = FILE_LOCAL::now_ms() + static_cast<uint64_t>(timeout_ms);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open_count = 2;
    while (open_count > 0 && FILE_LOCAL::now_ms() < deadline) {
      if (poll(fds, 2, 50) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n <= 0) {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open_count;
        } else {
          (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
        }
      }
    }
    for (auto& f : fds)
      if (f.fd >= 0) close(f.fd);
    int remaining =
        static_cast<int>(deadline > FILE_LOCAL::now_ms() ? deadline - FILE_LOCAL::now_ms() : 1);
    result.exit_code = p.wait(remaining);
  }
  return result;
}

}  // namespace support

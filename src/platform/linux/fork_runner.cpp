#include "platform/linux/fork_runner.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// In the child: makes fd the descriptor target, kept open across exec.
bool place(int fd, int target) {
  if (fd == target) {
    int flags = fcntl(fd, F_GETFD);
    return flags >= 0 && fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) == 0;
  }
  return dup2(fd, target) == target;
}

// In the child: reports errno through the pipe and ends.
[[noreturn]] void fail(int report_fd) {
  int error = errno;
  ssize_t ignored = ::write(report_fd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

}  // namespace

int ForkRunner::run(const ProcessSpec& child) {
  if (child.argv.empty() || child.argv[0].empty()) return -1;
  std::vector<char*> argv;
  argv.reserve(child.argv.size() + 1);
  for (const std::string& a : child.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return -1;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int in = child.stdin_fd, out = child.stdout_fd, err = child.stderr_fd;
    // A descriptor that is to move is kept from being overwritten by another.
    if (out == 0 && in > 0) out = fcntl(out, F_DUPFD_CLOEXEC, 3);
    if (err >= 0 && err < 2 && ((in >= 0 && in != err) || (out >= 0 && out != err)))
      err = fcntl(err, F_DUPFD_CLOEXEC, 3);
    if (in >= 0 && !place(in, 0)) fail(report[1]);
    if (out >= 0 && !place(out, 1)) fail(report[1]);
    if (err >= 0 && !place(err, 2)) fail(report[1]);
    if (!child.cwd.empty() && chdir(child.cwd.c_str()) != 0) fail(report[1]);
    execvp(argv[0], argv.data());
    fail(report[1]);
  }
  ::close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);

  int status = 0;
  pid_t done;
  do {
    done = waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  if (got > 0 || done < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::unique_ptr<ProcessRunner> make_fork_runner() { return std::make_unique<ForkRunner>(); }

}  // namespace platform

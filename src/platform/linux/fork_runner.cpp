#include "platform/linux/fork_runner.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace platform {
namespace {
namespace FILE_LOCAL {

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

// Makes group the terminal's foreground group. The caller may be in the
// background at that moment, where SIGTTOU would stop it: held off meanwhile.
void give_terminal(int fd, pid_t group) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &old);
  tcsetpgrp(fd, group);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

int status_code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));  // close-on-exec by itself
#else
  (void)pid;
  return -1;
#endif
}

// The processes that descend from root, as /proc shows them now, leaving
// out skip: a grandchild that left its group with setsid is among them, and
// once its parent is gone it is ours to reap, the door being a subreaper.
std::vector<pid_t> descendants_of(pid_t root, pid_t skip) {
  std::vector<std::pair<pid_t, pid_t>> all;  // pid, parent
  if (DIR* proc = ::opendir("/proc")) {
    while (dirent* e = ::readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(e->d_name, &end, 10);
      if (pid <= 0 || *end != '\0') continue;
      char path[64];
      std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
      FILE* f = std::fopen(path, "re");
      if (!f) continue;
      char line[512];
      const bool got = std::fgets(line, sizeof line, f) != nullptr;
      std::fclose(f);
      const char* paren = got ? std::strrchr(line, ')') : nullptr;
      char state = 0;
      long parent = 0;
      // The name may hold anything: the fields start after its last ')'.
      if (paren && std::sscanf(paren + 1, " %c %ld", &state, &parent) == 2)
        all.emplace_back(static_cast<pid_t>(pid), static_cast<pid_t>(parent));
    }
    ::closedir(proc);
  }
  std::vector<pid_t> found{root};
  for (size_t i = 0; i < found.size(); ++i)
    for (const auto& [pid, parent] : all)
      if (parent == found[i] && pid != skip) found.push_back(pid);
  found.erase(found.begin());
  return found;
}

// Stays while the child runs, in a group of its own; when the door dies
// (killed outright, so that nothing of it runs any more) the pipe's end tells
// it, and it ends the child's whole group as a hang-up would: hang-up,
// terminate, kill. Only async-signal-safe calls.
[[noreturn]] void guard_group(int door_gone_fd, pid_t group, int max_fd) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) signal(sig, SIG_IGN);
  if (dup2(door_gone_fd, 0) != 0) _exit(1);
    // Nothing of the door's is kept open.
#ifdef SYS_close_range
  if (syscall(SYS_close_range, 1u, ~0u, 0u) != 0)
#endif
    for (int fd = 1; fd < max_fd; ++fd) ::close(fd);
  char byte = 0;
  ssize_t n;
  do {
    n = ::read(0, &byte, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 0) _exit(0);  // told that the child is done
  const timespec second{1, 0};
  ::kill(-group, SIGHUP);
  nanosleep(&second, nullptr);
  if (::kill(-group, 0) == 0) ::kill(-group, SIGTERM);
  for (int i = 0; i < 2; ++i) nanosleep(&second, nullptr);
  ::kill(-group, SIGKILL);
  _exit(0);
}

// A new pseudo-terminal of the given size: the master (non-blocking) and the
// slave, both close-on-exec; false when the system gives none.
bool open_pseudo_terminal(int rows, int columns, int& master, int& slave) {
  master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return false;
  char name[128];
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
      ::ptsname_r(master, name, sizeof name) != 0 ||
      (slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
    ::close(master);
    return false;
  }
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(master, TIOCSWINSZ, &ws);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  return true;
}

class ForkChild : public ChildProcess {
 public:
  ForkChild(pid_t pid, int terminal, int master = -1)
      : pid_(pid), pidfd_(open_pidfd(pid)), terminal_(terminal), master_(master) {}
  ~ForkChild() override {
    if (!status_) {
      // Nobody waits for it any more: the group and every descendant go,
      // and the child is reaped.
      signal_all(SIGKILL);
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      ended(status);
    }
    if (master_ >= 0) ::close(master_);
    reap_orphans();
    release_guard();
  }
  // Hands over the guard of the child's group (its process and its pipe's
  // write end).
  void guarded_by(pid_t guard, int guard_fd) {
    guard_ = guard;
    guard_fd_ = guard_fd;
  }
  ForkChild(const ForkChild&) = delete;
  ForkChild& operator=(const ForkChild&) = delete;

  std::optional<int> poll() override {
    if (status_) return status_;
    int status = 0;
    pid_t done;
    do {
      done = waitpid(pid_, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == pid_)
      ended(status);
    else if (done < 0)
      ended(-1);
    return status_;
  }

  int end_fd() const override { return status_ ? -1 : pidfd_; }
  int terminal_fd() const override { return master_; }

  void stop(Stop how) override {
    signal_all(how == Stop::hang_up ? SIGHUP : how == Stop::terminate ? SIGTERM : SIGKILL);
  }

  bool others_left() override {
    reap_orphans();
    for (pid_t pid : descendants_of(getpid(), guard_))
      if (pid != pid_ && ::kill(pid, 0) == 0 && !zombie(pid)) return true;
    return false;
  }

  int wait() {
    while (!status_) {
      int status = 0;
      pid_t done = waitpid(pid_, &status, 0);
      if (done == pid_)
        ended(status);
      else if (done < 0 && errno != EINTR)
        ended(-1);
    }
    return *status_;
  }

 private:
  // status < 0: the child is gone without a status.
  void ended(int status) {
    status_ = status < 0 ? -1 : status_code(status);
    if (pidfd_ >= 0) ::close(pidfd_);
    pidfd_ = -1;
    if (terminal_ >= 0) give_terminal(terminal_, getpgrp());
    terminal_ = -1;
    release_guard();
  }

  // The child's group, and every descendant the door can see: one that
  // left the group is reached too.
  void signal_all(int sig) {
    if (!status_) ::kill(-pid_, sig);
    for (pid_t pid : descendants_of(getpid(), guard_)) ::kill(pid, sig);
  }

  static bool zombie(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "re");
    if (!f) return true;
    char line[512];
    const bool got = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* paren = got ? std::strrchr(line, ')') : nullptr;
    return !paren || paren[1] == '\0' || paren[2] == 'Z';
  }

  // Descendants that ended as the door's children (their parent went first)
  // are reaped; the child itself and its guard are reaped where they are waited for.
  void reap_orphans() {
    for (pid_t pid : descendants_of(getpid(), guard_)) {
      if (pid == pid_) continue;
      int status = 0;
      waitpid(pid, &status, WNOHANG);  // only our own children; others say ECHILD
    }
  }

  // The child is done: its guard goes without acting.
  void release_guard() {
    if (guard_fd_ >= 0) {
      char done = 1;
      ssize_t ignored = ::write(guard_fd_, &done, 1);
      (void)ignored;
      ::close(guard_fd_);
      guard_fd_ = -1;
    }
    if (guard_ > 0) {
      int status = 0;
      while (waitpid(guard_, &status, 0) < 0 && errno == EINTR) {
      }
      guard_ = -1;
    }
  }

  pid_t pid_;
  int pidfd_;
  int terminal_;  // the terminal handed to the child's group, -1 for none
  int master_;    // the child's own terminal, -1 for none
  std::optional<int> status_;
  pid_t guard_ = -1;
  int guard_fd_ = -1;
};

std::unique_ptr<ForkChild> start_child(const ProcessSpec& child) {
  if (child.argv.empty() || child.argv[0].empty()) return nullptr;
  // Orphans among the child's descendants become the door's, so that a
  // hang-up still reaches them.
  static const bool subreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  (void)subreaper;
  std::vector<char*> argv;
  argv.reserve(child.argv.size() + 1);
  for (const std::string& a : child.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // An interactive child on the door's own terminal must own it to read from it.
  const int terminal = !child.own_terminal && child.stdin_fd >= 0 && isatty(child.stdin_fd) &&
                               tcgetpgrp(child.stdin_fd) == getpgrp()
                           ? child.stdin_fd
                           : -1;
  int master = -1, slave = -1;
  if (child.own_terminal &&
      !open_pseudo_terminal(child.terminal_rows, child.terminal_columns, master, slave))
    return nullptr;
  const pid_t parent = getpid();

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
    return nullptr;
  }
  pid_t pid = fork();
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
    return nullptr;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    if (slave >= 0) {
      // A session of its own, with its terminal as the controlling one: its
      // keys' signals (Ctrl-C) and job control work there.
      if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) fail(report[1]);
      for (int target : {0, 1, 2})
        if (dup2(slave, target) != target) fail(report[1]);
    } else {
      setpgid(0, 0);
    }
    if (terminal >= 0) give_terminal(terminal, getpid());
    // Should the door be killed outright, its child hears of it as a hang-up.
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (getppid() != parent) _exit(129);
    for (int sig : {SIGPIPE, SIGTTOU, SIGTTIN, SIGTSTP}) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int in = slave >= 0 ? -1 : child.stdin_fd, out = slave >= 0 ? -1 : child.stdout_fd,
        err = slave >= 0 ? -1 : child.stderr_fd;
    // A descriptor that is to move is kept from being overwritten by another.
    if (out == 0 && in > 0) out = fcntl(out, F_DUPFD_CLOEXEC, 3);
    if (err >= 0 && err < 2 && ((in >= 0 && in != err) || (out >= 0 && out != err)))
      err = fcntl(err, F_DUPFD_CLOEXEC, 3);
    if (in >= 0 && !place(in, 0)) fail(report[1]);
    if (out >= 0 && !place(out, 1)) fail(report[1]);
    if (err >= 0 && !place(err, 2)) fail(report[1]);
    if (child.null_input_output && slave < 0) {
      int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
      if (null < 0) fail(report[1]);
      if ((in < 0 && dup2(null, 0) != 0) || (out < 0 && dup2(null, 1) != 1)) fail(report[1]);
    }
    if (!child.cwd.empty() && chdir(child.cwd.c_str()) != 0) fail(report[1]);
    execvp(argv[0], argv.data());
    fail(report[1]);
  }
  // Also here, so that the group exists before any signal to it (a child in
  // a session of its own is its group's leader by setsid, which this would
  // thwart were it first).
  if (slave < 0) setpgid(pid, pid);
  if (slave >= 0) ::close(slave);
  auto started = std::make_unique<ForkChild>(pid, terminal, master);
  if (terminal >= 0) give_terminal(terminal, pid);
  ::close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got > 0) {
    started->wait();
    return nullptr;
  }
  int gone[2];
  if (pipe2(gone, O_CLOEXEC) == 0) {
    const int max_fd = static_cast<int>(std::min<long>(sysconf(_SC_OPEN_MAX), 65536));
    const pid_t guard = fork();
    if (guard == 0) {
      setpgid(0, 0);  // apart from the door's group, which its BBS may kill whole
      ::close(gone[1]);
      guard_group(gone[0], pid, max_fd);
    }
    ::close(gone[0]);
    if (guard > 0)
      started->guarded_by(guard, gone[1]);
    else
      ::close(gone[1]);
  }
  return started;
}

}  // namespace FILE_LOCAL
}  // namespace

int ForkRunner::run(const ProcessSpec& child) {
  auto started = FILE_LOCAL::start_child(child);
  return started ? started->wait() : -1;
}

std::unique_ptr<ChildProcess> ForkRunner::start(const ProcessSpec& child) {
  return FILE_LOCAL::start_child(child);
}

std::unique_ptr<ProcessRunner> make_fork_runner() { return std::make_unique<ForkRunner>(); }

}  // namespace platform

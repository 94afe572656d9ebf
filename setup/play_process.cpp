#include "play_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "play_signals.h"

namespace setup {

namespace {
namespace FILE_LOCAL {

// How often a running door is looked at.
constexpr int kLookMs = 100;

}  // namespace FILE_LOCAL
}  // namespace

DoorChild start_door(const std::string& program, const std::vector<std::string>& env,
                     const std::string& cwd, int link_fd) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  DoorChild child;
  child.pid = fork();
  if (child.pid != 0) return child;
  // The child: only async-signal-safe calls until exec.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
  if (chdir(cwd.c_str()) != 0) _exit(126);
  if (link_fd >= 0) {
    if (dup2(link_fd, 3) < 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
  }
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

int wait_door(DoorChild child, const std::function<void()>& meanwhile) {
  bool told = false;
  int status = 0;
  for (;;) {
    pid_t r = waitpid(child.pid, &status, WNOHANG);
    if (r == child.pid) break;
    if (r < 0 && errno != EINTR) return -1;
    if (stop_requested() && !told) {
      kill(child.pid, SIGHUP);
      told = true;
    }
    if (meanwhile) meanwhile();
    poll(nullptr, 0, FILE_LOCAL::kLookMs);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace setup

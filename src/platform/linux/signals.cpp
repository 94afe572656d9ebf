#include "platform/linux/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace platform {
namespace {
namespace FILE_LOCAL {

// Signal handlers can reach nothing but process-wide state: these two are the
// only globals of the platform.
volatile sig_atomic_t g_pending_signal = 0;
int g_wake_pipe[2] = {-1, -1};

void wake_the_wait() {
  if (g_wake_pipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = ::write(g_wake_pipe[1], &byte, 1);  // a full pipe is awake anyway
    (void)ignored;
  }
}

extern "C" void note_signal(int number) {
  int saved_errno = errno;
  g_pending_signal = number;
  wake_the_wait();
  errno = saved_errno;
}

// The sysop's terminal changed its size: no hang-up, but the view looks at the
// size when the wait ends, and draws the screen anew for it.
extern "C" void note_window_change(int) {
  int saved_errno = errno;
  wake_the_wait();
  errno = saved_errno;
}

}  // namespace FILE_LOCAL
}  // namespace

bool install_signal_handlers() {
  if (FILE_LOCAL::g_wake_pipe[0] >= 0) return true;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  FILE_LOCAL::g_wake_pipe[0] = fds[0];
  FILE_LOCAL::g_wake_pipe[1] = fds[1];

  struct sigaction sa {};
  sa.sa_handler = FILE_LOCAL::note_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // poll() still returns; blocking writes elsewhere go on
  for (int number : {SIGHUP, SIGTERM, SIGINT}) sigaction(number, &sa, nullptr);
  sa.sa_handler = FILE_LOCAL::note_window_change;
  sigaction(SIGWINCH, &sa, nullptr);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  return true;
}

bool hangup_signal_pending() { return FILE_LOCAL::g_pending_signal != 0; }

int take_hangup_signal() {
  int number = FILE_LOCAL::g_pending_signal;
  FILE_LOCAL::g_pending_signal = 0;
  return number;
}

int signal_wake_fd() { return FILE_LOCAL::g_wake_pipe[0]; }

void drain_signal_wake() {
  if (FILE_LOCAL::g_wake_pipe[0] < 0) return;
  char buffer[64];
  while (::read(FILE_LOCAL::g_wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace platform

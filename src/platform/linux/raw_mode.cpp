#include "platform/linux/raw_mode.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

namespace platform {

void make_raw(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8 | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

int set_terminal_attributes(int fd, const termios& t) {
  // A door started in the background must not be stopped for changing the
  // terminal it was given.
  sigset_t ttou, saved;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &saved);
  int rc;
  do {
    rc = tcsetattr(fd, TCSANOW, &t);
  } while (rc != 0 && errno == EINTR);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  return rc;
}

bool RawMode::enter(int fd) {
  if (active()) return true;
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  saved_ = t;
  make_raw(t);
  if (set_terminal_attributes(fd, t) != 0) return false;
  fd_ = fd;
  return true;
}

void RawMode::leave() {
  if (!active()) return;
  set_terminal_attributes(fd_, saved_);
  fd_ = -1;
}

}  // namespace platform

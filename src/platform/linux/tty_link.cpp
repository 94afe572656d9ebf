#include "platform/linux/tty_link.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/linux/raw_mode.h"
#include "platform/linux/signals.h"

namespace platform {
namespace {
namespace FILE_LOCAL {

constexpr int kCloseDrainMs = 500;

}  // namespace FILE_LOCAL
}  // namespace

speed_t baud_constant(int baud) {
  switch (baud) {
    case 300:
      return B300;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 921600:
      return B921600;
    default:
      return B0;
  }
}

TtyLink::TtyLink(std::string device, int baud, LinkOptions options)
    : StreamLink(options), device_(std::move(device)), baud_(baud) {}

TtyLink::~TtyLink() { close(); }

bool TtyLink::open() {
  if (fd_ >= 0) return true;
  int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    ::close(fd);
    return false;
  }
  saved_ = t;
  make_raw(t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | CLOCAL | HUPCL);  // 8N1, DCD counts
  if (speed_t speed = baud_constant(baud_); speed != B0) {
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
  }
  if (set_terminal_attributes(fd, t) != 0) {
    ::close(fd);
    return false;
  }
  int lines = 0;
  modem_lines_ = ioctl(fd, TIOCMGET, &lines) == 0;
  if (modem_lines_) {
    int dtr = TIOCM_DTR;
    ioctl(fd, TIOCMBIS, &dtr);
  }
  fd_ = fd;
  stream_.attach(fd_, fd_, true);
  return true;
}

void TtyLink::close() {
  if (fd_ < 0) return;
  stream_.flush();
  if (!stream_.output_empty() && !stream_.lost() && !hangup_signal_pending())
    stream_.drain(FILE_LOCAL::kCloseDrainMs);
  stream_.detach();
  // The settings as found, except that closing must not drop DTR: a normal
  // end hands the caller back to the BBS still connected.
  termios restore = saved_;
  restore.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  set_terminal_attributes(fd_, restore);
  ::close(fd_);
  fd_ = -1;
}

bool TtyLink::carrier() {
  if (fd_ < 0) return false;
  if (!stream_.lost() && modem_lines_) {
    int lines = 0;
    if (ioctl(fd_, TIOCMGET, &lines) == 0 && !(lines & TIOCM_CD)) stream_.lose();
  }
  stream_.check_hangup();
  return !stream_.lost();
}

bool TtyLink::byte_waiting() { return fd_ >= 0 && stream_.byte_waiting(); }

void TtyLink::set_break(bool on) {
  if (fd_ >= 0) ioctl(fd_, on ? TIOCSBRK : TIOCCBRK);
}

void TtyLink::set_dtr(bool on) {
  if (fd_ < 0) return;
  int dtr = TIOCM_DTR;
  if (modem_lines_) ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &dtr);
  if (!on) {
    // The modem drops the call; the door must not wait for DCD to agree.
    stream_.purge_output();
    stream_.lose();
  }
}

int TtyLink::poll_fd() const { return fd_ >= 0 && !stream_.lost() ? fd_ : -1; }
int TtyLink::write_fd() const { return poll_fd(); }

std::unique_ptr<SerialLink> make_tty_link(std::string device, int baud, LinkOptions options) {
  return std::make_unique<TtyLink>(std::move(device), baud, options);
}

}  // namespace platform

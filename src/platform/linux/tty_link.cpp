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

constexpr struct {
  int baud;
  speed_t speed;
} kSpeeds[] = {{300, B300},       {1200, B1200},     {2400, B2400},     {4800, B4800},
               {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
               {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};

}  // namespace FILE_LOCAL
}  // namespace

speed_t baud_constant(int baud) {
  for (const auto& s : FILE_LOCAL::kSpeeds)
    if (s.baud == baud) return s.speed;
  return B0;
}

int baud_of(speed_t speed) {
  for (const auto& s : FILE_LOCAL::kSpeeds)
    if (s.speed == speed) return s.baud;
  return 0;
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

uint32_t TtyLink::line_bytes_per_second() {
  termios t{};
  if (fd_ < 0 || !modem_lines_ || tcgetattr(fd_, &t) != 0) return 0;
  return static_cast<uint32_t>(baud_of(cfgetospeed(&t)) / 10);  // 8N1: ten bits a byte
}

int TtyLink::poll_fd() const { return fd_ >= 0 && !stream_.lost() ? fd_ : -1; }
int TtyLink::write_fd() const { return poll_fd(); }

std::unique_ptr<SerialLink> make_tty_link(std::string device, int baud, LinkOptions options) {
  return std::make_unique<TtyLink>(std::move(device), baud, options);
}

}  // namespace platform

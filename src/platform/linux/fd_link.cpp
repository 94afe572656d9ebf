#include "platform/linux/fd_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/linux/signals.h"

namespace platform {
namespace {
namespace FILE_LOCAL {

// Time close() gives buffered output that the line does not take at once.
constexpr int kCloseDrainMs = 500;

bool same_terminal(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

}  // namespace FILE_LOCAL
}  // namespace

FdLink::FdLink(int in_fd, int out_fd, LinkOptions options)
    : StreamLink(options), in_fd_(in_fd), out_fd_(out_fd), options_(options) {}

FdLink::~FdLink() { close(); }

bool FdLink::open() {
  if (open_) return true;
  // One socket both ways is looked at once.
  const bool one_fd = in_fd_ == out_fd_;
  const int in_flags = fcntl(in_fd_, F_GETFD);
  const int out_flags = one_fd ? in_flags : fcntl(out_fd_, F_GETFD);
  if (in_flags < 0 || out_flags < 0) return false;
  // An inherited socket goes to no child program unless one is handed it
  // ("*H"); an orphaned child would keep the call open.
  if (in_fd_ > 2 && !(in_flags & FD_CLOEXEC)) fcntl(in_fd_, F_SETFD, in_flags | FD_CLOEXEC);
  if (!one_fd && out_fd_ > 2 && !(out_flags & FD_CLOEXEC))
    fcntl(out_fd_, F_SETFD, out_flags | FD_CLOEXEC);
  const bool in_tty = isatty(in_fd_) == 1;
  const bool out_tty = one_fd ? in_tty : isatty(out_fd_) == 1;
  if (in_tty) raw_in_.enter(in_fd_);
  if (out_tty && !(raw_in_.active() && (one_fd || FILE_LOCAL::same_terminal(in_fd_, out_fd_))))
    raw_out_.enter(out_fd_);
  stream_.attach(in_fd_, out_fd_);
  open_ = true;
  if (options_.telnet && !telnet_started_) {
    telnet_started_ = true;
    stream_.start_telnet();
  }
  return true;
}

void FdLink::close() {
  if (!open_) return;
  stream_.flush();
  if (!stream_.output_empty() && !hangup_signal_pending()) stream_.drain(FILE_LOCAL::kCloseDrainMs);
  stream_.detach();
  raw_out_.leave();
  raw_in_.leave();
  open_ = false;
}

bool FdLink::sample_due() {
  if (stream_.pending_output() == 0) return true;  // not streaming: every look is real
  uint64_t now = noted_ms_ + 1;                    // never 0, which means the next look is real
  if (!time_noted_) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);  // no system call
    now = static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000 + 1;
  }
  if (sampled_ms_ != 0 && now - sampled_ms_ < 2) return false;
  sampled_ms_ = now;
  return true;
}

bool FdLink::carrier() {
  if (!open_) return false;
  if (sample_due()) stream_.check_hangup();
  return !stream_.lost();
}

bool FdLink::byte_waiting() {
  if (!open_) return false;
  if (stream_.buffered_input()) return true;
  return sample_due() && stream_.byte_waiting();
}

void FdLink::set_break(bool on) {
  if (!open_ || stream_.lost()) return;
  if (options_.telnet) {
    if (on) {
      const char brk[] = {static_cast<char>(telnet::kIac), static_cast<char>(243)};
      stream_.send_raw(std::string_view(brk, 2));
      stream_.flush();
    }
  } else if (stream_.out_is_tty()) {
    ioctl(stream_.write_fd(), on ? TIOCSBRK : TIOCCBRK);
  }
}

void FdLink::set_dtr(bool on) {
  if (on || !open_) return;
  if (stream_.in_is_socket()) shutdown(stream_.read_fd(), SHUT_RDWR);
  if (stream_.out_is_socket()) shutdown(stream_.write_fd(), SHUT_RDWR);
  stream_.lose();
}

bool FdLink::hung_up() {
  if (open_ && stream_.lost()) return true;
  pollfd p{in_fd_, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

int FdLink::poll_fd() const { return open_ && !stream_.lost() ? stream_.read_fd() : -1; }
int FdLink::write_fd() const { return open_ && !stream_.lost() ? stream_.write_fd() : -1; }

std::unique_ptr<SerialLink> make_stdio_link(LinkOptions options) {
  return std::make_unique<FdLink>(0, 1, options);
}

std::unique_ptr<SerialLink> make_socket_link(int fd, LinkOptions options) {
  return std::make_unique<FdLink>(fd, fd, options);
}

}  // namespace platform

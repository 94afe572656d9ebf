#include "platform/linux/fd_util.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace platform::fdutil {

uint64_t monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

int poll_one(int fd, short events, int timeout_ms) {
  uint64_t deadline = timeout_ms < 0 ? 0 : monotonic_ms() + static_cast<uint64_t>(timeout_ms);
  for (;;) {
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, timeout_ms);
    if (n > 0) return p.revents;
    if (n == 0) return 0;
    if (errno != EINTR) return -1;
    if (timeout_ms >= 0) {
      uint64_t now = monotonic_ms();
      if (now >= deadline) return 0;
      timeout_ms = static_cast<int>(deadline - now);
    }
  }
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN && poll_one(fd, POLLOUT, 1000) > 0) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

int reopen_nonblocking(int fd, bool for_writing) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) return -1;
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  int flags = (for_writing ? O_WRONLY : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int copy = ::open(path.c_str(), flags);
  if (copy < 0) return -1;
  struct stat again {};
  // Only the very same pipe or device will do.
  if (fstat(copy, &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino ||
      again.st_rdev != st.st_rdev) {
    ::close(copy);
    return -1;
  }
  return copy;
}

}  // namespace platform::fdutil

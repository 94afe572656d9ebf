#include "support/pty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace support {

Pty::Pty() {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  grantpt(master);
  unlockpt(master);
  path = ptsname(master);
  slave = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  EXPECT_GE(slave, 0);
}

Pty::~Pty() {
  if (slave >= 0) ::close(slave);
  if (master >= 0) ::close(master);
}

void Pty::type(std::string_view keys) const {
  ASSERT_EQ(::write(master, keys.data(), keys.size()), ssize_t(keys.size()));
}

termios Pty::settings() const {
  termios t{};
  tcgetattr(slave, &t);
  return t;
}

void Pty::set_size(int rows, int columns) const {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &ws), 0);
}

std::string read_exactly(int fd, size_t n) {
  std::string got;
  char buffer[65536];
  while (got.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) break;
    ssize_t r = ::read(fd, buffer, std::min(sizeof buffer, n - got.size()));
    if (r <= 0) break;
    got.append(buffer, static_cast<size_t>(r));
  }
  return got;
}

}  // namespace support

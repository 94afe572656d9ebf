#include "platform/linux/console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/terminal_keyboard.h"
#include "platform/linux/terminal_view.h"

namespace platform {
namespace {
namespace FILE_LOCAL {

bool same_device(int fd, const struct stat& tty) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == tty.st_rdev;
}

}  // namespace FILE_LOCAL
}  // namespace

Console open_console(const std::string& device, std::string& error) {
  const std::string path = device == "tty" ? "/dev/tty" : device;
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return {};
  }
  if (!::isatty(fd)) {
    error = path + ": not a terminal";
    ::close(fd);
    return {};
  }
  Console c;
  c.keyboard = make_terminal_keyboard(fd);
  c.view = make_terminal_view(fd);
  return c;
}

bool controlling_terminal_exists() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool controlling_terminal_is_stdio() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat tty {};
  bool same = ::fstat(fd, &tty) == 0 &&
              (FILE_LOCAL::same_device(0, tty) || FILE_LOCAL::same_device(1, tty));
  ::close(fd);
  return same;
}

}  // namespace platform

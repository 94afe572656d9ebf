#include "file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "door_data.h"

namespace setup {

FileBytes read_regular_file(const std::string& path, size_t limit, Longer longer) {
  FileBytes got;
  // O_NONBLOCK: opening a FIFO with no writer would wait for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    got.missing = errno == ENOENT;
    got.why = reason_text(errno);
    return got;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    got.why = S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file";
    ::close(fd);
    return got;
  }
  std::string bytes;
  // One more than the limit tells a longer file; a file that grows meanwhile
  // costs more reads, not a larger reservation.
  const size_t want = limit == SIZE_MAX ? limit : limit + 1;
  bytes.reserve(std::min(static_cast<size_t>(std::max<off_t>(st.st_size, 0)), want));
  char buffer[65536];
  while (bytes.size() < want) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, want - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      got.why = "a read failed: " + reason_text(errno);
      ::close(fd);
      return got;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (bytes.size() > limit) {
    if (longer == Longer::refused) {
      got.why =
          "it is larger than such a file can be (" + std::to_string(limit) + " bytes at most)";
      return got;
    }
    bytes.resize(limit);
    got.cut = true;
  }
  got.bytes = std::move(bytes);
  return got;
}

}  // namespace setup

#pragma once
// A pseudo-terminal for device tests: the test holds the master (the caller's
// or the sysop's side), the device under test the slave.
#include <termios.h>

#include <string>
#include <string_view>

namespace support {

class Pty {
 public:
  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int master = -1;
  int slave = -1;    // kept open, so the slave's settings persist between opens
  std::string path;  // the slave's device path

  // Writes to the master, as if typed or sent on the line.
  void type(std::string_view keys) const;
  termios settings() const;
  // The terminal's size, as a window of that many rows and columns sets it.
  void set_size(int rows, int columns) const;
};

// Reads exactly n bytes from fd; the poll limit only keeps a broken test from hanging.
std::string read_exactly(int fd, size_t n);

}  // namespace support

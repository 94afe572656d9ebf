#pragma once
// A terminal's settings taken into raw mode and put back exactly.
#include <termios.h>

namespace platform {

// No echo, no line editing, no signals from keys, no output processing, 8 bits.
void make_raw(termios& t);

// tcsetattr now, retried on EINTR, without being stopped by SIGTTOU.
int set_terminal_attributes(int fd, const termios& t);

class RawMode {
 public:
  RawMode() = default;
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode() { leave(); }

  // Saves fd's settings and makes it raw; false (and nothing changed) when fd
  // is not a terminal.
  bool enter(int fd);
  // Puts back what enter saved.
  void leave();
  bool active() const { return fd_ >= 0; }
  const termios& saved() const { return saved_; }

 private:
  int fd_ = -1;
  termios saved_{};
};

}  // namespace platform

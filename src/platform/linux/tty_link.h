#pragma once
// The caller's line on a serial device: raw 8N1, carrier from DCD, DTR and
// break through the modem-control lines.
#include <termios.h>

#include <memory>
#include <string>

#include "platform/linux/stream_link.h"

namespace platform {

class TtyLink : public StreamLink {
 public:
  // baud 0 keeps the speed the device is set to.
  explicit TtyLink(std::string device, int baud = 0, LinkOptions options = {});
  ~TtyLink() override;

  // Opens the device and sets the line up; false when it cannot be opened or
  // is not a terminal.
  bool open() override;
  // Puts the device's settings back and closes it, leaving DTR as it is.
  void close() override;
  bool carrier() override;
  bool byte_waiting() override;
  void set_break(bool on) override;
  void set_dtr(bool on) override;
  int poll_fd() const override;
  int write_fd() const override;
  // From the output speed, on a device with modem lines only: a
  // pseudo-terminal's speed is a number that means nothing.
  uint32_t line_bytes_per_second() override;

  // True when the device answers modem-control requests (a pseudo-terminal
  // does not: its carrier is then only lost by hang-up or error).
  bool has_modem_lines() const { return modem_lines_; }

 private:
  std::string device_;
  int baud_;
  int fd_ = -1;
  termios saved_{};
  bool modem_lines_ = false;
};

// A serial device by path; baud 0 keeps the device's speed.
std::unique_ptr<SerialLink> make_tty_link(std::string device, int baud = 0,
                                          LinkOptions options = {});

// The termios speed constant for a rate in bits per second; B0 when unknown.
speed_t baud_constant(int baud);
// The rate in bits per second of a termios speed constant; 0 when unknown.
int baud_of(speed_t speed);

}  // namespace platform

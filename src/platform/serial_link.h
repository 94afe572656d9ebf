#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The caller's line, as the serial driver offered it: bytes in and out,
// carrier, DTR, break. Output collects in a transmit buffer that flush()
// writes out in large blocks.
class SerialLink {
 public:
  virtual ~SerialLink() = default;
  // Takes the line into use; false when it cannot be used.
  virtual bool open() = 0;
  virtual void close() = 0;
  virtual bool carrier() = 0;
  // True when a received byte can be taken without waiting.
  virtual bool byte_waiting() = 0;
  // The next received byte; 0 when none is waiting.
  virtual uint8_t receive() = 0;
  virtual void send(uint8_t byte) = 0;
  virtual void send(std::string_view bytes) {
    for (char c : bytes) send(static_cast<uint8_t>(c));
  }
  // Writes what the transmit buffer holds, as far as the line takes it now.
  virtual void flush() = 0;
  // Waits at most timeout_ms for the transmit buffer to empty; false when it
  // did not (stalled line or no carrier).
  virtual bool drain(int timeout_ms) = 0;
  virtual bool output_empty() = 0;
  // Bytes sent and not yet on their way to the caller as far as the line can
  // tell: its transmit buffer and the device's or socket's own queue.
  virtual size_t output_queued() { return output_empty() ? 0 : 1; }
  // What the line carries, in bytes a second, where the device knows it (a
  // serial port at a set speed); 0 where it does not (a socket, a
  // pseudo-terminal).
  virtual uint32_t line_bytes_per_second() { return 0; }
  virtual void purge_output() = 0;
  virtual void set_break(bool on) = 0;
  virtual void set_dtr(bool on) = 0;
  // A line may sample carrier and input at intervals while output streams;
  // this makes the next look a real one (the Waiter calls it around a wait).
  virtual void refresh_status() {}
  // The key poll's look at the clock (ClockReading::ms): the line spaces out
  // those samples by it instead of reading a clock of its own.
  virtual void note_time(uint64_t /*ms*/) {}
  // Descriptor the Waiter polls for input and hang-up; -1 when none.
  virtual int poll_fd() const = 0;
  // Descriptor output goes out on, for the Waiter to ask when the line takes
  // more; -1 when none (the Waiter then looks again after a while).
  virtual int write_fd() const { return -1; }
  // Descriptors a child program gets as its standard input and output to talk
  // to the caller over this line; -1 leaves it the door's own.
  // Whether the line shows a hang-up, open or closed, without reading from
  // it: while a child program runs, what the caller sends is the child's.
  virtual bool hung_up() { return false; }
  // The descriptor such a hang-up shows on, for the Waiter; -1 for none.
  virtual int hangup_fd() const { return -1; }
  virtual int child_input_fd() const { return -1; }
  virtual int child_output_fd() const { return -1; }
  // What the line settled with the caller's end when it opened, worth a line
  // in the log (a terminal type asked for and the character set chosen by
  // it); empty when nothing was settled.
  virtual std::string opening_note() const { return {}; }
  // The caller is spoken to in UTF-8, as a terminal of the xterm kind: one
  // that keeps its cursor in the last column until the next character and
  // does not home on ESC [ 2 J.
  virtual bool speaks_utf8() const { return false; }
};

}  // namespace platform

#pragma once
// The buffered byte stream under the caller's line: non-blocking reads into a
// receive buffer, output collected in a transmit buffer and written in large
// blocks, optional telnet framing and UTF-8 translation, and the carrier as
// the descriptors report it. FdLink and TtyLink are built on it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/linux/telnet.h"

namespace platform {

struct LinkOptions {
  bool telnet = false;  // telnet framing on the caller's stream
  bool utf8 = false;    // the caller's terminal speaks UTF-8, not code page 437
  // With telnet: ask the caller's terminal type when the line opens and
  // choose utf8 by it (xterm-like: UTF-8, anything else: code page 437).
  bool charset_by_terminal_type = false;
  int terminal_type_wait_ms = 2000;
  size_t transmit_capacity = size_t{64} * 1024;
  // A line that takes no byte at all for this long while output waits is dead.
  int stall_timeout_ms = 60000;
};

class LinkStream {
 public:
  explicit LinkStream(LinkOptions options);
  LinkStream(const LinkStream&) = delete;
  LinkStream& operator=(const LinkStream&) = delete;
  ~LinkStream() { detach(); }

  // Starts reading in_fd and writing out_fd (the same for a socket or a serial
  // device). nonblocking: the descriptors are already O_NONBLOCK and private.
  void attach(int in_fd, int out_fd, bool nonblocking = false);
  // Stops using the descriptors (closing only private copies); buffers stay.
  void detach();
  bool attached() const { return in_fd_ >= 0; }

  // Queues the opening telnet negotiation and writes it out; with
  // charset_by_terminal_type, waits (bounded) for the terminal type.
  void start_telnet();
  // What the opening settled, for the log ("Telnet terminal type XTERM:
  // UTF-8"); empty when nothing was asked.
  const std::string& opening_note() const { return opening_note_; }
  bool utf8() const { return options_.utf8; }

  bool lost() const { return lost_; }
  // Received bytes already taken in and not yet read.
  bool buffered_input() const { return rx_pos_ < rx_.size(); }
  void lose();
  // Looks for a hang-up or error on the descriptors, reading what has come.
  void check_hangup();

  bool byte_waiting();
  uint8_t receive();
  void send(uint8_t byte);
  void send(std::string_view bytes);
  // Sends bytes as they are, past the character set and the framing.
  void send_raw(std::string_view bytes);

  void flush();
  // Waits at most timeout_ms until our buffer (and a terminal's own output
  // queue) is empty; false when it is not, or the line is lost.
  bool drain(int timeout_ms);
  bool output_empty() const { return tx_pos_ >= tx_.size(); }
  void purge_output();

  int read_fd() const { return in_fd_; }
  int write_fd() const { return out_fd_; }
  bool in_is_socket() const { return socket_in_; }
  bool out_is_socket() const { return socket_out_; }
  bool out_is_tty() const { return out_tty_; }
  size_t pending_output() const { return tx_.size() - tx_pos_; }
  // Our pending output and what the kernel still holds of what we wrote: a
  // terminal's output queue, a socket's unsent (or unread) bytes, a pipe's.
  size_t queued_output() const;
  // write()/send() calls made so far, to keep the block-writing honest.
  size_t write_calls() const { return write_calls_; }
  const TelnetFraming& telnet() const { return telnet_; }

 private:
  static constexpr size_t kReadChunk = 4096;
  static constexpr size_t kReceiveLimit = 4096;  // more waits in the kernel
  static constexpr size_t kGuardedWrite = 4096;  // per write on a blocking descriptor

  void fill();
  void take_input(std::string_view raw);
  bool room_for(size_t bytes);
  void wait_for_room(size_t bytes);
  // Room for bytes in the transmit buffer: what is queued goes out first,
  // then the wait for the line. False once the line is lost.
  bool make_room(size_t bytes);
  long write_some(const char* data, size_t size);
  bool terminal_queue_empty() const;

  LinkOptions options_;
  int in_fd_ = -1, out_fd_ = -1;
  int own_in_ = -1, own_out_ = -1;  // private non-blocking copies to close
  bool socket_in_ = false, socket_out_ = false;
  bool guarded_in_ = false, guarded_out_ = false;  // blocking: poll before each call
  bool out_tty_ = false;
  bool lost_ = false;

  TelnetFraming telnet_;
  // A caller's character the PC set lacks is dropped: a "?" is a hot key.
  Utf8Decoder utf8_in_{Utf8Decoder::Unmapped::drop};
  std::string rx_;
  size_t rx_pos_ = 0;
  std::string tx_;
  size_t tx_pos_ = 0;
  size_t write_calls_ = 0;
  std::string scratch_data_, scratch_reply_;
  // While the terminal type is awaited, data waits here undecoded.
  bool deciding_charset_ = false;
  std::string undecided_;
  std::string opening_note_;
  void choose_charset();
};

}  // namespace platform

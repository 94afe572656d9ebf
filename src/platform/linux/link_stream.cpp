#include "platform/linux/link_stream.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/byte_scan.h"
#include "platform/linux/fd_util.h"
#include "platform/linux/signals.h"

namespace platform {
namespace {
namespace FILE_LOCAL {

// The control bytes a BBS terminal acts on; every other one it draws as the
// PC's glyph (a triangle, a heart, the house), which a UTF-8 terminal would
// drop or act on instead (SO would switch its character set).
constexpr bool acts_on_bbs_terminals(uint8_t b) {
  return b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13 || b == 27;
}

// The UTF-8 form of each byte of the PC set in its low three bytes, its
// length in the top one: a form is stored as one word and the end moves on by
// its length.
const std::array<uint32_t, 256>& pc_set_utf8() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (size_t i = 0; i < t.size(); ++i) {
      const auto b = static_cast<uint8_t>(i);
      std::string s;
      if ((b >= 0x20 && b < 0x7F) || acts_on_bbs_terminals(b))
        s.push_back(static_cast<char>(b));
      else
        append_utf8(s, cp437_to_unicode(b));
      uint32_t form = static_cast<uint32_t>(s.size()) << 24;
      for (size_t k = 0; k < s.size(); ++k)
        form |= static_cast<uint32_t>(static_cast<uint8_t>(s[k])) << (8 * k);
      t[i] = form;
    }
    return t;
  }();
  return table;
}

// Room the encoder may write past the end of what it makes.
constexpr size_t kEncodeSlack = 3;

// Writes bytes at out in the caller's character set and framing; returns the
// end. Room for three bytes per byte (UTF-8) or two (telnet) must be there,
// and kEncodeSlack more.
char* encode_block(std::string_view bytes, bool utf8, bool telnet, char* out) {
  const char* in = bytes.data();
  const char* const end = in + bytes.size();
  if (utf8) {
    // UTF-8 never holds a 255 to double.
    const auto& forms = pc_set_utf8();
    auto put = [&forms](char*& at, char byte) {
      uint32_t form = forms[static_cast<uint8_t>(byte)];
      const size_t length = form >> 24;
      if constexpr (std::endian::native == std::endian::big) form = __builtin_bswap32(form);
      std::memcpy(at, &form, 4);
      at += length;
    };
    for (; end - in >= 8; in += 8) {
      // Printable ASCII is itself.
      const uint64_t eight = scan::load8(in);
      if ((scan::below(eight, 0x20) | (eight & scan::kHighBits) | scan::equal(eight, 0x7F)) == 0) {
        std::memcpy(out, in, 8);
        out += 8;
        continue;
      }
      for (int k = 0; k < 8; ++k) put(out, in[k]);
    }
    while (in < end) put(out, *in++);
    return out;
  }
  if (!telnet) return std::copy(in, end, out);
  while (in < end) {
    const void* found = std::memchr(in, telnet::kIac, static_cast<size_t>(end - in));
    const char* stop = found ? static_cast<const char*>(found) + 1 : end;
    out = std::copy(in, stop, out);
    if (found) *out++ = static_cast<char>(telnet::kIac);
    in = stop;
  }
  return out;
}

}  // namespace FILE_LOCAL
}  // namespace

LinkStream::LinkStream(LinkOptions options) : options_(options) {
  if (options_.transmit_capacity < 16) options_.transmit_capacity = 16;
  tx_.reserve(options_.transmit_capacity + FILE_LOCAL::kEncodeSlack);
}

void LinkStream::attach(int in_fd, int out_fd, bool nonblocking) {
  detach();
  auto is_socket = [](int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
  };
  socket_in_ = is_socket(in_fd);
  socket_out_ = out_fd == in_fd ? socket_in_ : is_socket(out_fd);
  // Output already leaves in blocks. Nagle's wait for an acknowledgement
  // would keep a frame unsent for a round trip, and the queue would show a
  // fast line with a long round trip as one that is behind.
  if (socket_out_) {
    const int on = 1;
    static_cast<void>(setsockopt(out_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on));
  }
  in_fd_ = in_fd;
  out_fd_ = out_fd;
  guarded_in_ = guarded_out_ = false;
  if (!nonblocking) {
    // Sockets take MSG_DONTWAIT per call; pipes and devices get private copies.
    if (!socket_in_) own_in_ = fdutil::reopen_nonblocking(in_fd, false);
    if (!socket_out_) own_out_ = fdutil::reopen_nonblocking(out_fd, true);
    if (own_in_ >= 0) in_fd_ = own_in_;
    if (own_out_ >= 0) out_fd_ = own_out_;
    guarded_in_ = !socket_in_ && own_in_ < 0;
    guarded_out_ = !socket_out_ && own_out_ < 0;
  }
  out_tty_ = !socket_out_ && isatty(out_fd_) == 1;  // a socket is never a terminal
}

void LinkStream::detach() {
  if (own_in_ >= 0) ::close(own_in_);
  if (own_out_ >= 0) ::close(own_out_);
  own_in_ = own_out_ = -1;
  in_fd_ = out_fd_ = -1;
}

void LinkStream::start_telnet() {
  std::string reply;
  telnet_.begin(reply);
  if (options_.charset_by_terminal_type) telnet_.ask_terminal_type(reply);
  send_raw(reply);
  flush();
  if (options_.charset_by_terminal_type) choose_charset();
}

// Nothing goes to the caller before the character set is known, so the wait
// is short and bounded: a client that never answers gets code page 437.
void LinkStream::choose_charset() {
  deciding_charset_ = true;
  const int64_t deadline =
      static_cast<int64_t>(fdutil::monotonic_ms()) + options_.terminal_type_wait_ms;
  while (!telnet_.terminal_type_settled() && !lost_ && attached() && !hangup_signal_pending()) {
    const int64_t left = deadline - static_cast<int64_t>(fdutil::monotonic_ms());
    if (left <= 0) break;
    // A hang-up signal wakes the wait through its pipe and ends it at once.
    pollfd p[2] = {{in_fd_, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
    const int n = ::poll(p, p[1].fd >= 0 ? 2 : 1, static_cast<int>(left));
    if (n < 0 && errno != EINTR) break;
    // A window change wakes it too: left in the pipe, it would wake every
    // round until the deadline.
    if (n > 0 && (p[1].revents & POLLIN)) drain_signal_wake();
    if (n > 0 && p[0].revents != 0) fill();
  }
  deciding_charset_ = false;
  const std::string& type = telnet_.terminal_type();
  options_.utf8 = terminal_type_speaks_utf8(type);
  opening_note_ = "Telnet terminal type " + (type.empty() ? std::string("not given") : type) +
                  (options_.utf8 ? ": UTF-8" : ": CP437");
  std::string held;
  held.swap(undecided_);
  if (options_.utf8)
    utf8_in_.feed(held, rx_);
  else
    rx_.append(held);
}

void LinkStream::lose() {
  lost_ = true;
  tx_.clear();
  tx_pos_ = 0;
}

void LinkStream::check_hangup() {
  if (lost_ || !attached()) return;
  // The output entry asks for no events, since poll reports errors and hang-ups regardless. With
  // one descriptor for both ways count is 1 and p[count - 1] is p[0] again.
  pollfd p[2] = {{in_fd_, static_cast<short>(POLLIN | POLLRDHUP), 0}, {out_fd_, 0, 0}};
  int count = out_fd_ == in_fd_ ? 1 : 2;
  if (::poll(p, count, 0) <= 0) return;
  if ((p[0].revents | p[count - 1].revents) & (POLLERR | POLLNVAL)) return lose();
  if (count == 2 && (p[1].revents & POLLHUP)) return lose();
  // What came before a hang-up is still read; the carrier is gone at once.
  if (p[0].revents & (POLLIN | POLLRDHUP | POLLHUP)) fill();
  if (p[0].revents & (POLLRDHUP | POLLHUP)) lose();
}

// Reads what the descriptor has now, unless enough is buffered already.
void LinkStream::fill() {
  if (lost_ || !attached() || rx_.size() - rx_pos_ >= kReceiveLimit) return;
  if (guarded_in_ && !(fdutil::poll_one(in_fd_, POLLIN, 0) & (POLLIN | POLLHUP | POLLERR))) return;
  char buffer[kReadChunk];
  ssize_t n;
  do {
    n = socket_in_ ? ::recv(in_fd_, buffer, sizeof buffer, MSG_DONTWAIT)
                   : ::read(in_fd_, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n == 0) return lose();  // the peer closed its end
  if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) lose();
    return;
  }
  take_input(std::string_view(buffer, static_cast<size_t>(n)));
}

// Passes received bytes through the framing and the character set.
void LinkStream::take_input(std::string_view raw) {
  if (rx_pos_ > 0 && rx_pos_ == rx_.size()) {
    rx_.clear();
    rx_pos_ = 0;
  } else if (rx_pos_ > kReceiveLimit) {
    rx_.erase(0, rx_pos_);
    rx_pos_ = 0;
  }
  std::string_view data = raw;
  if (options_.telnet) {
    scratch_data_.clear();
    scratch_reply_.clear();
    telnet_.decode(raw, scratch_data_, scratch_reply_);
    // Answers go out raw and at once: the 255 bytes in them are telnet commands, and send() would
    // escape them as data.
    if (!scratch_reply_.empty()) {
      send_raw(scratch_reply_);
      flush();
    }
    data = scratch_data_;
  }
  if (deciding_charset_)
    undecided_.append(data);
  else if (options_.utf8)
    utf8_in_.feed(data, rx_);
  else
    rx_.append(data);
}

bool LinkStream::byte_waiting() {
  if (rx_pos_ < rx_.size()) return true;
  fill();
  return rx_pos_ < rx_.size();
}

uint8_t LinkStream::receive() {
  // An empty buffer also gives 0, which looks like a received NUL; byte_waiting() tells the two
  // apart.
  if (!byte_waiting()) return 0;
  return static_cast<uint8_t>(rx_[rx_pos_++]);
}

bool LinkStream::room_for(size_t bytes) {
  // tx_.size() still counts bytes already written, so the sent front is cut off only when space
  // runs short: 65536 bytes with 4096 sent shrink to 61440 and leave room for 4096.
  if (tx_.size() + bytes <= options_.transmit_capacity) return true;
  if (tx_pos_ > 0) {
    tx_.erase(0, tx_pos_);
    tx_pos_ = 0;
  }
  return tx_.size() + bytes <= options_.transmit_capacity;
}

// Holds the sender while the line takes no more, as the driver's transmit
// with wait did; gives up when the line is dead, stalls or a hang-up signal
// comes.
void LinkStream::wait_for_room(size_t bytes) {
  uint64_t stall_deadline =
      fdutil::monotonic_ms() + static_cast<uint64_t>(options_.stall_timeout_ms);
  while (!lost_ && !room_for(bytes)) {
    if (hangup_signal_pending()) return lose();
    size_t before = pending_output();
    flush();
    if (lost_ || room_for(bytes)) return;
    uint64_t now = fdutil::monotonic_ms();
    // Progress restarts the clock, so a slow line lives on and only a wholly stalled one is lost.
    if (pending_output() < before)
      stall_deadline = now + static_cast<uint64_t>(options_.stall_timeout_ms);
    if (now >= stall_deadline) return lose();
    pollfd p[2] = {{out_fd_, POLLOUT, 0}, {signal_wake_fd(), POLLIN, 0}};
    int wait = static_cast<int>(std::min<uint64_t>(stall_deadline - now, 1000));
    // A window change wakes this too; a hang-up is its flag, looked at above.
    if (::poll(p, p[1].fd >= 0 ? 2 : 1, wait) > 0 && (p[1].revents & POLLIN)) drain_signal_wake();
  }
}

bool LinkStream::make_room(size_t bytes) {
  if (!room_for(bytes)) {
    flush();
    if (!room_for(bytes)) wait_for_room(bytes);
  }
  return !lost_;
}

void LinkStream::send(uint8_t byte) {
  const char c = static_cast<char>(byte);
  send(std::string_view(&c, 1));
}

void LinkStream::send(std::string_view bytes) {
  if (lost_ || !attached()) return;
  const size_t capacity = options_.transmit_capacity;
  if (!options_.utf8 && !options_.telnet) {
    // The common case: it fits.
    if (tx_.size() + bytes.size() < capacity) {
      tx_.append(bytes);
      return;
    }
    // Plain line: copy in blocks.
    while (!bytes.empty() && !lost_ && attached()) {
      if (!make_room(1)) return;
      size_t take = std::min(bytes.size(), capacity - tx_.size());
      tx_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      if (tx_.size() >= capacity) flush();
    }
    return;
  }
  // Encoded in blocks that cannot outgrow the room left, however many bytes
  // grow: a UTF-8 character takes at most three, a doubled 255 two.
  const size_t growth = options_.utf8 ? 3 : 2;
  while (!bytes.empty()) {
    if (capacity - tx_.size() < growth && !make_room(growth)) return;
    const size_t take = std::min(bytes.size(), (capacity - tx_.size()) / growth);
    const size_t at = tx_.size();
    tx_.resize(at + take * growth + FILE_LOCAL::kEncodeSlack);
    char* end =
        FILE_LOCAL::encode_block(bytes.substr(0, take), options_.utf8, options_.telnet, &tx_[at]);
    tx_.resize(static_cast<size_t>(end - tx_.data()));
    bytes.remove_prefix(take);
    if (tx_.size() >= capacity) flush();
  }
}

void LinkStream::send_raw(std::string_view bytes) {
  for (char c : bytes) {
    if (lost_ || !attached()) return;
    if (!make_room(1)) return;
    tx_.push_back(c);
  }
}

long LinkStream::write_some(const char* data, size_t size) {
  if (guarded_out_) {
    if (!(fdutil::poll_one(out_fd_, POLLOUT, 0) & (POLLOUT | POLLERR | POLLHUP))) {
      errno = EAGAIN;
      return -1;
    }
    // A writable poll does not promise room for a large block, and a blocking write would wait for
    // the rest; small pieces limit that.
    size = std::min(size, kGuardedWrite);
  }
  ++write_calls_;
  // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE.
  if (socket_out_) return ::send(out_fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  return ::write(out_fd_, data, size);
}

void LinkStream::flush() {
  while (!lost_ && attached() && tx_pos_ < tx_.size()) {
    const size_t asked = tx_.size() - tx_pos_;
    long n = write_some(tx_.data() + tx_pos_, asked);
    if (n > 0) {
      tx_pos_ += static_cast<size_t>(n);
      // A short write says the line is full for now: asking again at once
      // would only hear so.
      if (static_cast<size_t>(n) < asked && !guarded_out_) break;
      // A guarded write is capped at 4096 bytes, so a short one is normal there and the loop goes
      // on until the poll refuses.
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    lose();  // EPIPE, ECONNRESET, EIO: the caller is gone
  }
  if (tx_pos_ >= tx_.size()) {
    tx_.clear();
    tx_pos_ = 0;
  }
}

bool LinkStream::terminal_queue_empty() const {
  if (!out_tty_) return true;
  int queued = 0;
  // A failed query counts as empty, so drain() does not wait for a number it cannot get.
  if (ioctl(out_fd_, TIOCOUTQ, &queued) != 0) return true;
  return queued <= 0;
}

size_t LinkStream::queued_output() const {
  int queued = 0;
  if (out_tty_) {
    if (ioctl(out_fd_, TIOCOUTQ, &queued) != 0) queued = 0;
  } else if (socket_out_) {
    // TCP's unsent bytes leave out what only waits for an acknowledgement; a
    // local socket knows only what its peer has not read.
    if (ioctl(out_fd_, SIOCOUTQNSD, &queued) != 0 && ioctl(out_fd_, SIOCOUTQ, &queued) != 0)
      queued = 0;
  } else if (ioctl(out_fd_, FIONREAD, &queued) != 0) {
    queued = 0;
  }
  return pending_output() + static_cast<size_t>(std::max(queued, 0));
}

bool LinkStream::drain(int timeout_ms) {
  // A negative timeout counts as 0: one flush and one look, without waiting.
  uint64_t deadline = fdutil::monotonic_ms() + static_cast<uint64_t>(std::max(timeout_ms, 0));
  for (;;) {
    flush();
    if (lost_ || !attached()) return false;
    bool ours_out = output_empty();
    if (ours_out && terminal_queue_empty()) return true;
    uint64_t now = fdutil::monotonic_ms();
    if (now >= deadline) return false;
    int wait = static_cast<int>(deadline - now);
    if (ours_out) {
      ::poll(nullptr, 0, std::min(wait, 10));  // the device is still sending its queue
    } else {
      fdutil::poll_one(out_fd_, POLLOUT, std::min(wait, 100));
    }
  }
}

void LinkStream::purge_output() {
  tx_.clear();
  tx_pos_ = 0;
  // For a terminal, bytes already handed to the kernel but not yet sent are dropped too.
  if (out_tty_ && attached()) tcflush(out_fd_, TCOFLUSH);
}

}  // namespace platform

#include "platform/linux/console_socket.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/linux/fd_util.h"
#include "platform/linux/terminal_view.h"

namespace platform {
namespace {
namespace FILE_LOCAL {

// Newcomers waiting in the backlog taken per look.
constexpr int kAcceptsPerLook = 8;
// With no descriptor to take a newcomer with, the listener rests this long.
constexpr uint64_t kAcceptRestMs = 1000;
// How long a newcomer's first bytes are waited for.
constexpr int kRequestWaitMs = 20;
// Asks a newcomer's terminal for its size: where the cursor lands when sent
// to the far corner (every terminal reports its position; some answer CSI
// 18 t with rows and columns swapped). tavisel-setup console also sends the
// size itself, and again when its window changes.
constexpr const char* kAskSize =
    "\x1b"
    "7\x1b[999;999H\x1b[6n\x1b"
    "8";

int remaining(uint64_t since, uint64_t now, int limit) {
  uint64_t passed = now - since;
  return passed >= static_cast<uint64_t>(limit) ? 0 : static_cast<int>(limit - passed);
}

}  // namespace FILE_LOCAL
}  // namespace

size_t size_report(std::string_view text, int& rows, int& columns) {
  constexpr std::string_view kStart = "\x1b[8;";
  if (text.substr(0, kStart.size()) != kStart) return 0;
  int* number = &rows;
  rows = columns = 0;
  for (size_t i = kStart.size(); i < text.size() && i < 16; ++i) {
    const char ch = text[i];
    if (ch >= '0' && ch <= '9') {
      // Held at the largest side a terminal's size takes, so it never wraps.
      *number = std::min(*number * 10 + (ch - '0'), kMaxReportedSide);
    } else if (ch == ';' && number == &rows) {
      number = &columns;
    } else {
      return ch == 't' && number == &columns && rows > 0 && columns > 0 ? i + 1 : 0;
    }
  }
  return 0;
}

namespace {
namespace FILE_LOCAL {

// The door's own user and root may watch; nobody else.
bool peer_allowed(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == geteuid() || cred.uid == 0;
}

// The newcomer's first bytes, left where they are, ask for the status line.
bool asks_status(int fd) {
  char buffer[16];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
  const std::string_view request = ConsoleSocket::kStatusRequest;
  return n > 0 &&
         std::string_view(buffer, static_cast<size_t>(n)).substr(0, request.size()) == request;
}

bool fill_address(const std::string& path, sockaddr_un& addr, std::string& error) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) {
    error = path.empty() ? "no path given" : path + ": path too long for a socket";
    return false;
  }
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

// True when something listens on the socket file at addr. Without waiting:
// a listener that takes nobody would hold a blocking connect for ever.
bool someone_listens(const sockaddr_un& addr) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool live = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 ||
              (errno != ECONNREFUSED && errno != ENOENT);
  ::close(fd);
  return live;
}

}  // namespace FILE_LOCAL
}  // namespace

ConsoleSocket::ConsoleSocket(int listen_fd, std::string path, dev_t dev, ino_t ino,
                             std::function<uint64_t()> now_ms)
    : listen_fd_(listen_fd),
      path_(std::move(path)),
      dev_(dev),
      ino_(ino),
      now_ms_(now_ms ? std::move(now_ms) : std::function<uint64_t()>(fdutil::monotonic_ms)) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < 1u << 30)
    descriptor_limit_ = static_cast<int>(limit.rlim_cur);
}

ConsoleSocket::~ConsoleSocket() { close(); }

void ConsoleSocket::close() {
  for (Connection& c : connections_) {
    if (c.answering) {
      ::close(c.fd);
      continue;
    }
    // Best effort: a plain terminal client gets its main screen back, and
    // below it what the door said on its console during the run.
    std::string last = kViewHandBack + cp437_to_utf8(messages_ + c.note, Cp437Controls::keep);
    ssize_t ignored = ::send(c.fd, last.data(), last.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    (void)ignored;
    ::close(c.fd);
  }
  connections_.clear();
  if (listen_fd_ < 0) return;
  ::close(listen_fd_);
  listen_fd_ = -1;
  struct stat st {};
  // Only our own socket file: someone may have put another in its place.
  if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == dev_ &&
      st.st_ino == ino_)
    ::unlink(path_.c_str());
}

void ConsoleSocket::accept_new() {
  if (now_ms_() < accept_after_) return;
  for (int i = 0; i < FILE_LOCAL::kAcceptsPerLook; ++i) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      // Out of descriptors: the newcomer stays in the backlog, which would
      // wake every wait; the listener rests a while instead.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
        accept_after_ = now_ms_() + FILE_LOCAL::kAcceptRestMs;
      return;
    }
    if (!FILE_LOCAL::peer_allowed(fd)) {
      ::close(fd);
      continue;
    }
    // Descriptors are handed out lowest first: one this high says that the
    // spare ones RA's files need are nearly gone.
    const bool no_spare = descriptor_limit_ > 0 && fd >= descriptor_limit_ - kSpareDescriptors;
    // A status request comes right after the connect: given a moment to
    // arrive, it gets no picture first (a watcher's terminal has to wait
    // that moment once). It is answered even when no watcher has room (then
    // as far as it has come, without a wait: a crowd at the door must not
    // hold the caller up).
    const bool room = watchers() < kMaxWatchers;
    if (!no_spare && room) {
      pollfd first{fd, POLLIN, 0};
      (void)::poll(&first, 1, FILE_LOCAL::kRequestWaitMs);
    }
    if (no_spare || (!room && !FILE_LOCAL::asks_status(fd))) {
      ssize_t ignored =
          ::send(fd, kNoMoreWatchers, std::strlen(kNoMoreWatchers), MSG_DONTWAIT | MSG_NOSIGNAL);
      (void)ignored;
      ::close(fd);
      continue;
    }
    Connection& c = connections_.emplace_back();
    c.fd = fd;
    c.stuck_since = now_ms_();
    read_from(c);
    if (c.answering || c.dead) continue;
    c.pending = std::string(kViewTakeOver) + FILE_LOCAL::kAskSize;
    if (screen_)
      update(c);
    else
      send_pending(c);
  }
}

void ConsoleSocket::queue(const std::vector<PcKey>& keys) {
  if (!keys.empty()) fresh_ = true;
  for (const PcKey& k : keys) {
    if (k.extended) keys_.push_back({0, k.shift});
    keys_.push_back({k.code, k.shift});
  }
}

void ConsoleSocket::read_from(Connection& c) {
  uint8_t buffer[kReadChunk];
  ssize_t n;
  do {
    n = ::read(c.fd, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (n < 0) {
    c.dead = true;
    return;
  }
  if (n == 0) {
    // The watcher sends no more (a read-only viewer, or a close): it keeps the
    // picture until its end goes, and an unfinished sequence is dropped.
    c.read_closed = true;
    c.translator = KeyTranslator{};
    return;
  }
  const std::string_view got(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
  const bool first = !c.heard;
  c.heard = true;
  if (first && status_ && got.substr(0, kStatusRequest.size()) == kStatusRequest) {
    answer_status(c);
    return;
  }
  if (relay_fd_ >= 0) {
    // Keys for the relayed terminal, as typed; a size report (tavisel-setup
    // console sends one when its window changes) resizes it instead.
    std::string keys;
    for (size_t i = 0; i < got.size();) {
      int rows = 0, columns = 0;
      if (size_t length = size_report(got.substr(i), rows, columns)) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(columns);
        ::ioctl(relay_fd_, TIOCSWINSZ, &ws);
        i += length;
        continue;
      }
      keys.push_back(got[i++]);
    }
    relay_in_.append(keys);  // read only while it has room: nothing is dropped
    c.last_byte_ms = now_ms_();
    return;
  }
  scratch_.clear();
  for (ssize_t i = 0; i < n; ++i) c.translator.feed(buffer[i], scratch_);
  queue(scratch_);
  c.last_byte_ms = now_ms_();
  if (c.translator.reported_size() != c.size) resize(c, c.translator.reported_size());
}

// The status line replaces whatever the connection is still owed, on a line
// of its own when part of a picture went out before the request was read.
void ConsoleSocket::answer_status(Connection& c) {
  c.answering = true;
  c.read_closed = true;
  c.pending = (c.began ? "\r\n" : "") + status_(watchers()) + "\n";
  c.stuck_since = now_ms_();
  send_pending(c);
}

size_t ConsoleSocket::watchers() const {
  return static_cast<size_t>(std::count_if(connections_.begin(), connections_.end(),
                                           [](const Connection& c) { return !c.answering; }));
}

// The watcher's terminal has this size: with fewer than 27 rows the status
// line goes to its last rows and the rows around the cursor above, and a
// terminal smaller than 80x25 is told so once.
void ConsoleSocket::resize(Connection& c, KeyTranslator::Size size) {
  c.size = size;
  const int rows = std::min<int>(size.rows, kViewRowsWithStatus);
  const int columns = std::min<int>(size.columns, TextScreen::kColumns);
  if (rows == c.shown.term_rows && columns == c.shown.term_columns) return;
  c.shown.term_rows = rows;
  c.shown.term_columns = columns;
  c.shown.valid = false;
  c.resized = true;
}

void ConsoleSocket::send_pending(Connection& c) {
  size_t sent = 0;
  while (sent < c.pending.size()) {
    ssize_t n =
        ::send(c.fd, c.pending.data() + sent, c.pending.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    c.dead = true;
    return;
  }
  if (sent > 0) {
    c.began = true;
    c.pending.erase(0, sent);
    c.stuck_since = now_ms_();
  }
  if (c.pending.empty()) c.stuck_since = 0;
  if (c.pending.empty() && c.answering) c.dead = true;
}

// A watcher that has taken its last update gets the next one, from what it
// was sent to what the screen holds now; one still busy with the last gets
// nothing more, so what it owes never grows past one picture.
void ConsoleSocket::update(Connection& c) {
  if (c.dead) return;
  if (c.answering || relay_fd_ >= 0) return send_pending(c);
  if (!c.pending.empty()) send_pending(c);
  if (!c.pending.empty() || c.dead || !screen_) return;
  if (c.resized) {
    c.resized = false;
    c.pending = "\x1b[0m\x1b[2J";  // what the old size left behind goes
    const bool small =
        c.shown.term_rows < TextScreen::kRows || c.shown.term_columns < TextScreen::kColumns;
    if (small && c.note.empty()) {
      c.note = small_terminal_note(c.shown.term_columns, c.shown.term_rows) + "\r\n";
      c.pending += "\x1b]2;" + c.note.substr(0, c.note.size() - 2) + "\x07";
    }
  }
  render_update(c.shown, *screen_, c.pending);
  if (c.pending.empty()) return;
  c.stuck_since = now_ms_();
  send_pending(c);
}

void ConsoleSocket::expire_sequences() {
  const uint64_t now = now_ms_();
  for (Connection& c : connections_) {
    if (c.dead || c.read_closed || !c.translator.pending() ||
        FILE_LOCAL::remaining(c.last_byte_ms, now, kEscapeWaitMs) > 0)
      continue;
    scratch_.clear();
    c.translator.expire(scratch_);
    queue(scratch_);
  }
}

void ConsoleSocket::drop_dead() {
  const uint64_t now = now_ms_();
  for (Connection& c : connections_)
    if (!c.pending.empty() && FILE_LOCAL::remaining(c.stuck_since, now, kStuckMs) == 0)
      c.dead = true;
  connections_.remove_if([](const Connection& c) {
    if (c.dead) ::close(c.fd);
    return c.dead;
  });
}

// One look at every descriptor, without waiting: newcomers, keys, room to write.
void ConsoleSocket::service() {
  if (listen_fd_ < 0) return;
  std::vector<pollfd>& fds = fds_;
  fds.clear();
  fds.push_back({listen_fd_, POLLIN, 0});
  // Keys are read only while few wait: a flood stays in the kernel.
  const bool take_keys = taking_keys();
  for (const Connection& c : connections_)
    fds.push_back({c.fd,
                   static_cast<short>((c.read_closed || !take_keys ? 0 : POLLIN) |
                                      (c.pending.empty() ? 0 : POLLOUT)),
                   0});
  if (::poll(fds.data(), fds.size(), 0) > 0) {
    size_t i = 1;
    for (Connection& c : connections_) {
      short ev = fds[i++].revents;
      if (!c.read_closed && take_keys && (ev & (POLLIN | POLLHUP | POLLERR))) read_from(c);
      // Gone both ways: nothing more can be sent to it.
      if ((ev & POLLNVAL) || ((ev & (POLLHUP | POLLERR)) && (c.read_closed || !(ev & POLLIN))))
        c.dead = true;
      if (((ev & POLLOUT) || c.resized) && !c.dead) update(c);
    }
    if (fds[0].revents & POLLIN) accept_new();
  }
  expire_sequences();
  drop_dead();
}

void ConsoleSocket::render(const TextScreen& screen) {
  screen_ = &screen;
  service();
  for (Connection& c : connections_) update(c);
  drop_dead();
}

bool ConsoleSocket::keep_message(std::string_view text) {
  messages_ += text;
  if (messages_.size() > kMessagesLimit) messages_.erase(0, messages_.size() - kMessagesLimit);
  return false;
}

bool ConsoleSocket::key_pressed() {
  if (mid_key_) return true;
  if (handed_ >= kKeyBatch) return false;  // the rest after the next wait
  if (keys_.empty()) service();
  fresh_ = false;  // the door has been told
  return !keys_.empty();
}

uint8_t ConsoleSocket::read_key() {
  if (keys_.empty()) service();
  if (keys_.empty()) return 0;
  Byte b = keys_.front();
  keys_.pop_front();
  shift_ = b.shift;
  // Both bytes of an extended key count as one key of the batch.
  if (!mid_key_) ++handed_;
  mid_key_ = !mid_key_ && b.value == 0;
  return b.value;
}

int ConsoleSocket::wait_fds(std::vector<WaitFd>& out) {
  // Keys a render took off the sockets are no longer on any descriptor: the
  // wait must not sleep past them, nor past the next batch the door was
  // refused. Keys the door was told of and left waiting (its own buffer is
  // full) are no reason to wake.
  int due = !keys_.empty() && (fresh_ || handed_ >= kKeyBatch) ? 0 : -1;
  handed_ = 0;  // a wait comes between two batches
  if (listen_fd_ < 0) return -1;
  const uint64_t now = now_ms_();
  if (now >= accept_after_) out.push_back({listen_fd_, true, false});
  auto sooner = [&due](int ms) { due = due < 0 ? ms : std::min(due, ms); };
  if (now < accept_after_) sooner(static_cast<int>(accept_after_ - now));
  const bool take_keys = taking_keys();
  if (relay_fd_ >= 0 && !relay_closed_) out.push_back({relay_fd_, true, !relay_in_.empty()});
  for (const Connection& c : connections_) {
    out.push_back({c.fd, !c.read_closed && take_keys, !c.pending.empty()});
    if (c.translator.pending()) sooner(FILE_LOCAL::remaining(c.last_byte_ms, now, kEscapeWaitMs));
    if (!c.pending.empty()) sooner(FILE_LOCAL::remaining(c.stuck_since, now, kStuckMs));
  }
  return due;
}

bool ConsoleSocket::taking_keys() const {
  return keys_.size() < kKeyHold && relay_in_.size() + kReadChunk <= kRelayLimit;
}

bool ConsoleSocket::can_relay() const { return listen_fd_ >= 0 && watchers() > 0; }

// The first watcher's terminal that has said its size, else 80 x 24.
std::pair<int, int> ConsoleSocket::relay_size() const {
  for (const Connection& c : connections_)
    if (!c.answering && c.size.rows > 0 && c.size.columns > 0) return {c.size.rows, c.size.columns};
  return {24, 80};
}

bool ConsoleSocket::relay_terminal(int master_fd) {
  if (master_fd >= 0) {
    service();
    if (!can_relay()) return false;
    relay_fd_ = master_fd;
    relay_closed_ = false;
    relay_in_.clear();
    for (Connection& c : connections_) {
      if (c.answering || c.dead) continue;
      c.translator = KeyTranslator{};
      c.pending += "\x1b[0m\x1b[2J\x1b[H";  // the child starts on a clear screen
      send_pending(c);
    }
    return true;
  }
  relay_fd_ = -1;
  relay_in_.clear();
  // The door's picture again, drawn whole over what the child left.
  for (Connection& c : connections_) {
    c.shown.valid = false;
    c.resized = true;
    update(c);
  }
  drop_dead();
  return false;
}

void ConsoleSocket::relay_pump() {
  if (relay_fd_ < 0) return;
  service();
  while (!relay_in_.empty()) {
    ssize_t n = ::write(relay_fd_, relay_in_.data(), relay_in_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // full for now, or the child's end is gone
    relay_in_.erase(0, static_cast<size_t>(n));
  }
  char buffer[kReadChunk];
  size_t taken = 0;
  while (taken < kRelayLimit) {
    ssize_t n = ::read(relay_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // The child has closed its end (it may still run): a hang-up that would
    // wake every wait, so the terminal is not waited on any more.
    if (n == 0 || (n < 0 && errno == EIO)) relay_closed_ = true;
    if (n <= 0) break;  // nothing more now
    taken += static_cast<size_t>(n);
    for (Connection& c : connections_)
      if (!c.answering && !c.dead && c.pending.size() < kRelayLimit)
        c.pending.append(buffer, static_cast<size_t>(n));
  }
  for (Connection& c : connections_) send_pending(c);
  drop_dead();
}

std::shared_ptr<ConsoleSocket> open_console_socket(const std::string& path, std::string& error,
                                                   std::function<uint64_t()> now_ms) {
  sockaddr_un addr{};
  if (!FILE_LOCAL::fill_address(path, addr, error)) return nullptr;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
      error = path + ": exists and is not a socket of this user; left alone";
      return nullptr;
    }
    if (FILE_LOCAL::someone_listens(addr)) {
      error = path + ": another program listens there";
      return nullptr;
    }
    if (::unlink(path.c_str()) != 0) {  // stale, left by a door that was killed
      error = path + ": cannot replace the stale socket: " + std::strerror(errno);
      return nullptr;
    }
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return nullptr;
  }
  // Born 0600: no moment in which another user could connect.
  mode_t saved = ::umask(0177);
  int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  int bind_errno = errno;
  ::umask(saved);
  if (bound != 0 || ::listen(fd, 8) != 0) {
    error = path + ": " + std::strerror(bound != 0 ? bind_errno : errno);
    if (bound == 0) ::unlink(path.c_str());
    ::close(fd);
    return nullptr;
  }
  // In a directory others may write to, the file must still be exactly ours.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 0777) != 0600) {
    error = path + ": the socket file is not this user's alone; not used";
    ::close(fd);
    return nullptr;
  }
  return std::make_shared<ConsoleSocket>(fd, path, st.st_dev, st.st_ino, std::move(now_ms));
}

}  // namespace platform

#include "console_attach.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "commands.h"
#include "file_bytes.h"
#include "platform/linux/fd_util.h"
#include "platform/linux/raw_mode.h"
#include "platform/linux/terminal_view.h"
#include "scoped_signals.h"

namespace setup {
namespace {
namespace FILE_LOCAL {

// Set by SIGTERM, SIGHUP and SIGINT: the relay stops and the terminal is put back.
volatile sig_atomic_t stop_signal = 0;
void on_stop(int number) { stop_signal = number; }
// Set by SIGWINCH: the door is told the terminal's new size.
volatile sig_atomic_t window_changed = 0;
void on_window_change(int) { window_changed = 1; }

// The process's old handlers come back when the relay is over.
class StopSignals {
 public:
  StopSignals() {
    for (int number : kSignals) handlers_.set(number, on_stop);
    handlers_.set(SIGWINCH, on_window_change);
    handlers_.set(SIGPIPE, SIG_IGN);
    // Held back except inside the relay's waits: one that came between the
    // look at the flags and the wait would be missed until the next byte.
    sigset_t held;
    sigemptyset(&held);
    for (int number : kSignals) sigaddset(&held, number);
    sigaddset(&held, SIGWINCH);
    pthread_sigmask(SIG_BLOCK, &held, &saved_mask_);
    wait_mask_ = saved_mask_;
    for (int number : kSignals) sigdelset(&wait_mask_, number);
    sigdelset(&wait_mask_, SIGWINCH);
  }
  ~StopSignals() {
    pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);  // one held back lands in our handler
    handlers_.restore();
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  // The signal mask for a wait: the signals above let through.
  static const sigset_t* wait_mask() { return &wait_mask_; }

 private:
  static constexpr int kSignals[3] = {SIGTERM, SIGHUP, SIGINT};
  ScopedSignals handlers_;
  sigset_t saved_mask_{};
  static inline sigset_t wait_mask_{};
};

// How soon a follower tries again at a socket that is there but refused it
// (bound and not listening yet, or left by a door that was killed).
constexpr int kRetryRefusedMs = 250;

// The directory the socket lives in: a node's, which goes when its call does.
std::string socket_directory(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string file_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The call marker's text; empty when there is none (or no regular file: a
// FIFO by its name would hold the follower up).
std::string read_marker(const std::string& path) {
  return read_regular_file(path, SIZE_MAX).bytes.value_or(std::string());
}

bool directory_exists(const std::string& dir) {
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The socket at path, connected; -1 and the reason in err (unless quiet).
int connect_socket(const std::string& path, std::ostream& err, bool quiet = false) {
  if (path.empty()) {
    err << "tavisel-setup: no socket path given\n";
    return -1;
  }
  // Without waiting: a door busy elsewhere with its queue full would hold a
  // blocking connect, and the stop signals with it.
  const int fd = connect_console_socket(path);
  if (fd >= 0) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  const int e = errno;
  if (e == ENAMETOOLONG) {
    err << "tavisel-setup: " << path << ": path too long\n";
    return -1;
  }
  if (quiet) return -1;
  if (e == EAGAIN)
    err << "tavisel-setup: the door at " << path << " takes no more watchers now; try again\n";
  else if (e == ENOENT || e == ECONNREFUSED || e == ENOTSOCK)
    err << "tavisel-setup: nothing listens at " << path
        << " (a door listens there while it runs with TAVISEL_CONSOLE_SOCKET=" << path << ")\n";
  else
    err << "tavisel-setup: cannot connect to " << path << ": " << std::strerror(e) << "\n";
  return -1;
}

enum class End { detached, door_closed, signalled, failed, connected, gone, call_over };

// Tells the door the size of this terminal as a terminal answers CSI 18 t,
// so that a small one gets the status line at its bottom; nothing when the
// size is unknown (not a terminal).
void send_size(int sock, int in_fd, int out_fd) {
  winsize ws{};
  if ((::ioctl(out_fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) &&
      (::ioctl(in_fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0))
    return;
  platform::fdutil::write_all(
      sock, "\x1b[8;" + std::to_string(ws.ws_row) + ";" + std::to_string(ws.ws_col) + "t");
}

// Whether the door's picture has the terminal's alternate screen, from the
// door's bytes as they pass (a sequence may be split between two reads).
class AlternateScreen {
 public:
  void see(std::string_view bytes) {
    std::string look = tail_;
    look.append(bytes);
    size_t on = look.rfind(kOn), off = look.rfind(kOff);
    if (on != std::string::npos || off != std::string::npos)
      active_ = off == std::string::npos || (on != std::string::npos && on > off);
    size_t keep = std::min(look.size(), std::strlen(kOn) - 1);
    tail_ = look.substr(look.size() - keep);
  }
  bool active() const { return active_; }

 private:
  static constexpr const char* kOn = "\x1b[?1049h";
  static constexpr const char* kOff = "\x1b[?1049l";
  std::string tail_;
  bool active_ = false;
};

// What a follower knows of the call it follows.
struct Following {
  std::string marker;  // the call marker's path
  std::string call;    // its text when the follower attached; empty: no call known
  bool replaced = false;
};

// The directory of the socket watched for the socket's coming, the marker's
// going and its own end; -1 when inotify cannot (then the follower looks).
int watch_directory(const std::string& dir) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return -1;
  const uint32_t mask = IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_CLOSE_WRITE |
                        IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  if (::inotify_add_watch(fd, dir.c_str(), mask) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Between the door's runs: Ctrl-] still detaches while the next run is
// awaited. Nothing is polled: the directory's changes wake the wait, and only
// a socket that is there and refuses is tried again after a moment.
End await_next_run(const std::string& path, int in_fd, int& sock, Following& following) {
  char buf[256];
  const std::string dir = socket_directory(path);
  // Watched before anything is looked at: a change after the look wakes the wait.
  const int changes = watch_directory(dir);
  struct CloseWatch {
    int fd;
    ~CloseWatch() {
      if (fd >= 0) ::close(fd);
    }
  } close_watch{changes};
  for (;;) {
    if (stop_signal) return End::signalled;
    // The node's directory goes with its call (or the whole tree with its
    // server): no next run will come there.
    if (!directory_exists(dir)) return End::gone;
    // The call that was followed is over, though its socket's directory stays.
    if (!following.call.empty()) {
      const std::string now = read_marker(following.marker);
      if (now != following.call) {
        following.replaced = !now.empty();
        return End::call_over;
      }
    }
    if ((sock = connect_socket(path, std::cerr, true)) >= 0) return End::connected;
    struct stat st {};
    const bool refused = ::stat(path.c_str(), &st) == 0;
    pollfd p[2] = {{in_fd, POLLIN, 0}, {changes, POLLIN, 0}};
    const timespec retry{0, kRetryRefusedMs * 1000000L};
    const int ready = ::ppoll(p, changes >= 0 ? 2 : 1, refused || changes < 0 ? &retry : nullptr,
                              StopSignals::wait_mask());
    if (ready <= 0) continue;
    if (p[1].revents) {
      alignas(inotify_event) char events[4096];
      while (::read(changes, events, sizeof events) > 0) {
      }
    }
    if (!p[0].revents) continue;
    ssize_t got = ::read(in_fd, buf, sizeof buf);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0 ||
        std::string_view(buf, static_cast<size_t>(got)).find(kDetachKey) != std::string_view::npos)
      return End::detached;  // other keys have no door to go to
  }
}

End relay(int sock, int in_fd, int out_fd, AlternateScreen& screen, std::string_view first_keys) {
  char buf[8192];
  window_changed = 0;
  send_size(sock, in_fd, out_fd);
  if (!first_keys.empty() && !platform::fdutil::write_all(sock, first_keys))
    return End::door_closed;
  for (;;) {
    if (stop_signal) return End::signalled;
    if (window_changed) {
      window_changed = 0;
      send_size(sock, in_fd, out_fd);
    }
    pollfd fds[2] = {{sock, POLLIN, 0}, {in_fd, POLLIN, 0}};
    int n = ::ppoll(fds, 2, nullptr, StopSignals::wait_mask());
    if (n < 0) {
      if (errno == EINTR) continue;
      return End::failed;
    }
    if (fds[0].revents) {
      ssize_t got = ::read(sock, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return End::door_closed;
      screen.see(std::string_view(buf, static_cast<size_t>(got)));
      if (!platform::fdutil::write_all(out_fd, std::string_view(buf, static_cast<size_t>(got))))
        return End::failed;
    }
    if (fds[1].revents) {
      ssize_t got = ::read(in_fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return End::detached;  // nothing more to type
      std::string_view keys(buf, static_cast<size_t>(got));
      size_t detach = keys.find(kDetachKey);
      if (!platform::fdutil::write_all(sock, keys.substr(0, detach))) return End::door_closed;
      if (detach != std::string_view::npos) return End::detached;
    }
  }
}

}  // namespace FILE_LOCAL
}  // namespace

int attach_console(const std::string& path, int in_fd, int out_fd, std::ostream& err, bool follow,
                   std::string_view first_keys) {
  FILE_LOCAL::Following following{call_marker_path(path), {}};
  // A directory that is not there yet is a mistyped path, not a call gone.
  if (follow && !path.empty() &&
      !FILE_LOCAL::directory_exists(FILE_LOCAL::socket_directory(path))) {
    err << "tavisel-setup: the directory " << FILE_LOCAL::socket_directory(path) << " of " << path
        << " does not exist: no door can listen there\n";
    return kExitFailed;
  }
  int sock = FILE_LOCAL::connect_socket(path, err, follow);
  if (sock < 0 && !follow) return kExitFailed;
  err << (sock < 0 ? "Waiting for a door at " : "Attached to ") << path
      << ": this terminal is the sysop's console; Ctrl-] detaches.\n"
      << std::flush;
  FILE_LOCAL::End end = FILE_LOCAL::End::connected;
  {
    FILE_LOCAL::StopSignals signals;
    FILE_LOCAL::stop_signal = 0;
    platform::RawMode raw;
    raw.enter(in_fd);  // not a terminal: the bytes are relayed as they are
    for (;;) {
      if (sock < 0) end = FILE_LOCAL::await_next_run(path, in_fd, sock, following);
      if (sock < 0) break;
      // The call this run belongs to, when a server marks its calls: written
      // before the call's first run, so a listening door's is there.
      if (following.call.empty()) following.call = FILE_LOCAL::read_marker(following.marker);
      FILE_LOCAL::AlternateScreen screen;
      end = FILE_LOCAL::relay(sock, in_fd, out_fd, screen, first_keys);
      first_keys = {};
      ::close(sock);
      sock = -1;
      // The sysop's own screen comes back, unless the door gave it back
      // itself (with its messages of the run below: a second hand-back
      // would put the cursor back over them).
      if (screen.active()) platform::fdutil::write_all(out_fd, platform::kViewHandBack);
      if (end != FILE_LOCAL::End::door_closed || !follow) break;
      err << "The door's run has ended; waiting for its next run (Ctrl-] detaches).\r\n"
          << std::flush;
    }
  }
  switch (end) {
    case FILE_LOCAL::End::detached:
      err << "Detached from " << path << "; the call goes on.\n";
      break;
    case FILE_LOCAL::End::door_closed:
      err << "The door closed " << path << ": its run has ended.\n";
      break;
    case FILE_LOCAL::End::signalled:
      err << "Stopped; the call goes on.\n";
      break;
    case FILE_LOCAL::End::gone:
      err << "The directory " << FILE_LOCAL::socket_directory(path) << " of " << path
          << " is gone: no door will run there again (its call or its server has ended). "
             "Stopped following.\n";
      break;
    case FILE_LOCAL::End::call_over:
      err << "The call at " << path << " has ended; stopped following (" << following.marker
          << (following.replaced ? " names another call now" : " is gone") << ").\n";
      break;
    case FILE_LOCAL::End::failed:
    case FILE_LOCAL::End::connected:
      err << "tavisel-setup: the terminal failed: " << std::strerror(errno) << "\n";
      break;
  }
  return end == FILE_LOCAL::End::failed ? kExitFailed : kExitOk;
}

int connect_console_socket(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(addr.sun_path, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  const int e = errno;
  ::close(fd);
  errno = e;
  return -1;
}

std::string call_marker_path(const std::string& socket_path) {
  const std::string name = FILE_LOCAL::file_name(socket_path);
  const size_t dot = name.rfind('.');
  const std::string stem =
      socket_path.substr(0, socket_path.size() - name.size() +
                                (dot == std::string::npos || dot == 0 ? name.size() : dot));
  return stem + ".call";
}

int run_console(const ConsoleArgs& args, std::ostream& err) {
  return attach_console(args.path, STDIN_FILENO, STDOUT_FILENO, err, args.follow);
}

}  // namespace setup

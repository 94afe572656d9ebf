#include "play_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "commands.h"
#include "console_attach.h"
#include "demo.h"
#include "platform/cp437.h"
#include "platform/linux/telnet.h"
#include "play.h"
#include "play_ra.h"
#include "play_session.h"
#include "play_signals.h"

namespace setup {

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;

constexpr int kFirstRemoteNode = 2;
constexpr int kLastRemoteNode = 99;
constexpr int kStopWaitMs = 5000;
// A caller's screen is as wide as the door's.
constexpr size_t kCallerColumns = 80;

// Writes all of data to the caller's socket; false once the line is gone.
bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string telnet_text(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\n' && (out.empty() || out.back() != '\r')) out.push_back('\r');
    platform::TelnetFraming::encode(static_cast<uint8_t>(c), out);
  }
  return out;
}

// One key from the caller: true for Enter, false for Esc, q, a hang-up or a stop.
bool remote_go_on(int fd, const std::string& question) {
  if (!send_all(fd, telnet_text(question))) return false;
  platform::TelnetFraming telnet;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, 500);
    if (stop_requested()) return false;
    if (ready <= 0) continue;
    char buf[256];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    std::string data, reply;
    telnet.decode(std::string_view(buf, static_cast<size_t>(n)), data, reply);
    if (!reply.empty()) send_all(fd, reply);
    for (char c : data) {
      if (c == '\r' || c == '\n') {
        // The LF or NUL after a CR belongs to this Enter, not to the door.
        pollfd q{fd, POLLIN, 0};
        if (poll(&q, 1, 100) > 0) {
          char rest[16];
          (void)recv(fd, rest, sizeof rest, MSG_DONTWAIT);
        }
        send_all(fd, "\r\n");
        return true;
      }
      if (c == 27 || c == 'q' || c == 'Q') return false;
    }
  }
}

int run_session(const DemoLayout& layout, int node, int fd, const std::string& program,
                const std::string& charset, std::ostream& out) {
  const std::string line = "line " + std::to_string(node) + ": ";
  bool utf8 = charset == "utf-8";
  Talk talk;
  // RA's words are plain ASCII; its text files are code page 437.
  talk.say = [fd](const std::string& text) {
    send_all(fd, telnet_text(wrap_words(text, kCallerColumns) + "\n"));
  };
  talk.show = [fd, &utf8](std::string_view cp437) {
    send_all(fd, telnet_text(utf8 ? platform::cp437_to_utf8(cp437, platform::Cp437Controls::keep)
                                  : std::string(cp437)));
  };
  talk.clear = [fd] { send_all(fd, "\x1b[0m\x1b[2J\x1b[H"); };
  talk.charset_chosen = [&utf8](bool chosen) { utf8 = chosen; };
  talk.go_on = [fd](const std::string& q) { return remote_go_on(fd, q); };
  talk.caller_there = [fd] {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    return !(poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)));
  };
  talk.log = [line, &out](const std::string& text) { out << line << text << "\n" << std::flush; };
  std::vector<std::string> env = door_environment(layout, true, charset);
  env.push_back("TAVISEL_NODE=" + std::to_string(node));  // the line RA put this call on
  env.push_back("TAVISEL_CONSOLE_SOCKET=" + console_socket_pattern(layout));
  int code = call_loop(layout, node, program, env, fd, talk);
  shutdown(fd, SHUT_RDWR);
  close(fd);
  return code;
}

int listen_loopback(int port, int& bound_port, std::string& error) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never any other address
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  bound_port = ntohs(addr.sin_port);
  return fd;
}

// The call's marker beside its socket, for the followers of the node: which
// call this is, for as long as it lasts.
void mark_call(const DemoLayout& layout, int node, int peer_port, std::ostream& err) {
  static unsigned calls = 0;
  const std::string marker = call_marker_path(console_socket_path(layout, node));
  const std::string text = "line " + std::to_string(node) + ": call " + std::to_string(++calls) +
                           " of server " + std::to_string(getpid()) +
                           ", from 127.0.0.1:" + std::to_string(peer_port) + ", in " +
                           layout.node_dir(node) + "\n";
  std::string error;
  if (!write_whole_file(marker, text, error))
    err << "tavisel-setup: " << error << " (a follower of line " << node
        << " will not see this call end)\n";
}

void unmark_call(const DemoLayout& layout, int node) {
  std::error_code ec;
  fs::remove(call_marker_path(console_socket_path(layout, node)), ec);
}

}  // namespace FILE_LOCAL
}  // namespace

int serve(const DemoLayout& layout, const std::string& program, int port,
          const std::string& charset, const std::string& tool, std::ostream& out,
          std::ostream& err) {
  std::string error;
  int bound = 0;
  int listener = FILE_LOCAL::listen_loopback(port, bound, error);
  if (listener < 0) {
    err << "tavisel-setup: " << error << "\n";
    return kExitFailed;
  }
  catch_stop_signals();
  free_local_line(layout, true);
  // Every node's door listens in one directory, only this user's.
  const std::string sockets = console_socket_pattern(layout);
  std::error_code ec;
  FILE_LOCAL::fs::create_directories(sockets.substr(0, sockets.rfind('/')), ec);
  FILE_LOCAL::fs::permissions(sockets.substr(0, sockets.rfind('/')),
                              FILE_LOCAL::fs::perms::owner_all, ec);
  out << "All nodes on one board, live: " << tool << " nodes --ra " << layout.ra_dir()
      << " --sockets " << sockets << "\n";
  out << "Serving the demo BBS on 127.0.0.1:" << bound << " (loopback only): call it with "
      << "\"telnet 127.0.0.1 " << bound << "\" or a BBS terminal. Ctrl-C stops.\n"
      << std::flush;
  std::map<pid_t, int> sessions;  // pid -> node
  auto reap = [&](pid_t pid) {
    auto it = sessions.find(pid);
    if (it == sessions.end()) return;
    release_remote_node(layout, it->second);
    FILE_LOCAL::unmark_call(layout, it->second);
    out << "line " << it->second << ": the call has ended\n" << std::flush;
    sessions.erase(it);
  };
  while (!stop_requested()) {
    int status = 0;
    for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) reap(pid);
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int fd = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int node = FILE_LOCAL::kFirstRemoteNode;
    while (node <= FILE_LOCAL::kLastRemoteNode &&
           std::any_of(sessions.begin(), sessions.end(), [&](auto& s) { return s.second == node; }))
      ++node;
    if (node > FILE_LOCAL::kLastRemoteNode || !prepare_remote_node(layout, node, error)) {
      FILE_LOCAL::send_all(
          fd, node > FILE_LOCAL::kLastRemoteNode ? "All lines are busy.\r\n" : "Out of order.\r\n");
      if (node <= FILE_LOCAL::kLastRemoteNode) err << "tavisel-setup: " << error << "\n";
      close(fd);
      continue;
    }
    FILE_LOCAL::mark_call(layout, node, ntohs(peer.sin_port), err);
    out << "line " << node << ": a caller from 127.0.0.1:" << ntohs(peer.sin_port)
        << "; watch and take over the call with: " << tool << " console --follow "
        << console_socket_path(layout, node) << "\n"
        << std::flush;
    pid_t pid = fork();
    if (pid == 0) {
      close(listener);
      setpgid(0, 0);  // the server's Ctrl-C is not the session's; the server hangs it up
      out.flush();
      _exit(FILE_LOCAL::run_session(layout, node, fd, program, charset, out));
    }
    close(fd);
    if (pid < 0) {
      release_remote_node(layout, node);
      FILE_LOCAL::unmark_call(layout, node);
      continue;
    }
    setpgid(pid, pid);
    sessions[pid] = node;
  }
  close(listener);
  for (auto& [pid, node] : sessions) kill(-pid, SIGHUP);
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(FILE_LOCAL::kStopWaitMs);
  while (!sessions.empty()) {
    int status = 0;
    pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid > 0) {
      reap(pid);
      continue;
    }
    if (pid < 0 && errno == ECHILD) break;
    if (std::chrono::steady_clock::now() > deadline) {
      for (auto& [p, node] : sessions) kill(-p, SIGKILL);
      deadline =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(FILE_LOCAL::kStopWaitMs);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  free_local_line(layout, false);
  // Every door has ended: with their directory gone, the watchers that
  // follow the nodes learn that no door will run there again.
  FILE_LOCAL::fs::remove_all(sockets.substr(0, sockets.rfind('/')), ec);
  out << "Stopped.\n" << std::flush;
  return kExitOk;
}

}  // namespace setup

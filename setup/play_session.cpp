// play: the door run as RA runs it, RA's part played between the runs. This
// is a host tool, not the door: it forks, execs and serves a socket itself.
#include "play_session.h"

#include <arpa/inet.h>
#include <fcntl.h>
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
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <thread>

#include "commands.h"
#include "cp437_text.h"
#include "demo.h"
#include "door_data.h"
#include "platform/cp437.h"
#include "platform/dos_fs.h"
#include "platform/host.h"
#include "platform/linux/raw_mode.h"
#include "platform/linux/telnet.h"
#include "play.h"
#include "records/useron_record.h"

extern char** environ;

namespace setup {

namespace {

namespace fs = std::filesystem;

constexpr int kFirstRemoteNode = 2;
constexpr int kLastRemoteNode = 99;
constexpr int kStopWaitMs = 5000;

// Set by SIGINT, SIGTERM and SIGHUP: the server stops, a call ends.
volatile sig_atomic_t stop_requested = 0;
void on_stop_signal(int) { stop_requested = 1; }

void catch_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a wait or poll returns at once
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

// How play talks to whoever sits at the caller's end between the door's runs.
struct Talk {
  std::function<void(const std::string&)> say;       // a line of plain words
  std::function<void(std::string_view cp437)> show;  // a text file as RA shows it
  std::function<bool(const std::string&)> go_on;     // a question: go on, or leave
  std::function<bool()> caller_there = [] { return true; };
  std::function<void(const std::string&)> log = [](const std::string&) {};
  // Before RA's words after a run: the caller's screen still shows the door's.
  std::function<void()> clear = [] {};
  // The door chose the caller's character set: RA's words follow it.
  std::function<void(bool utf8)> charset_chosen = [](bool) {};
};

// The host path of a DOS path of the tree, or empty when the drive is unknown.
std::string host_path(const DemoLayout& layout, const std::string& dos_path) {
  platform::DosFs fs({{'C', layout.root}});
  auto r = fs.resolve(dos_path);
  return r.error ? std::string() : r.host_path;
}

// RA's system log of the demo tree.
std::string log_path(const DemoLayout& layout) {
  return host_path(layout, std::string(kDemoRaDir) + "RA.LOG");
}

uintmax_t file_size_or_0(const std::string& path) {
  std::error_code ec;
  uintmax_t size = path.empty() ? 0 : fs::file_size(path, ec);
  return ec ? 0 : size;
}

// The texts of the lines the door of this node wrote to RA's log from offset
// on ("> 05-Mar 14:07:33 RA02 Carrier lost." gives "Carrier lost.").
std::vector<std::string> door_log_lines(const DemoLayout& layout, int node, uintmax_t offset) {
  std::vector<std::string> lines;
  std::ifstream log(log_path(layout), std::ios::binary);
  if (!log) return lines;
  log.seekg(static_cast<std::streamoff>(offset));
  std::string tag = " RA" + std::string(node < 10 ? "0" : "") + std::to_string(node) + " ";
  for (std::string line; std::getline(log, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t at = line.find(tag);
    if (line.rfind("> ", 0) == 0 && at != std::string::npos)
      lines.push_back(line.substr(at + tag.size()));
  }
  return lines;
}

constexpr std::string_view kTerminalTypeNote = "Telnet terminal type ";

std::optional<CallerRecord> read_caller(const std::string& path, std::string& error) {
  errno = 0;
  auto bytes = read_whole_file(path);
  if (!bytes) {
    error = "cannot read " + path + (errno != 0 ? ": " + reason_text(errno) : "");
    return std::nullopt;
  }
  CallerRecord r;
  std::copy_n(bytes->data(), std::min(bytes->size(), CallerRecord::kSize),
              reinterpret_cast<char*>(r.bytes.data()));
  return r;
}

// Writes the record over the file's first 2363 bytes, keeping any after them.
bool write_caller(const std::string& path, const CallerRecord& r, std::string& error) {
  std::string bytes = read_whole_file(path).value_or(std::string());
  if (bytes.size() < CallerRecord::kSize) bytes.resize(CallerRecord::kSize, '\0');
  bytes.replace(0, CallerRecord::kSize, reinterpret_cast<const char*>(r.bytes.data()),
                CallerRecord::kSize);
  return write_whole_file(path, bytes, error);
}

// Puts one record of USERON.BBS in place, leaving the others as they are.
void write_useron_line(const DemoLayout& layout, int line, const std::string& record) {
  std::string path = host_path(layout, std::string(kDemoRaDir) + "USERON.BBS");
  if (path.empty()) return;
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!f.is_open()) return;
  f.seekp(static_cast<std::streamoff>(line - 1) * UseronRecord::kSize);
  f.write(record.data(), static_cast<std::streamsize>(record.size()));
}

std::string hand_off_path(const DemoLayout& layout, int node) {
  return host_path(layout, std::string(kDemoMenuDir) + hand_off_file_name(node));
}

struct Child {
  pid_t pid = -1;
};

// Runs the door in the node's directory; link_fd becomes its descriptor 3.
Child start_door(const std::string& program, const std::vector<std::string>& env,
                 const std::string& cwd, int link_fd) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  Child child;
  child.pid = fork();
  if (child.pid != 0) return child;
  // The child: only async-signal-safe calls until exec.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
  if (chdir(cwd.c_str()) != 0) _exit(126);
  if (link_fd >= 0) {
    if (dup2(link_fd, 3) < 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
  }
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

// The door's exit code; a stop request is passed on to it as a hang-up.
int wait_door(Child child) {
  bool told = false;
  int status = 0;
  for (;;) {
    pid_t r = waitpid(child.pid, &status, 0);
    if (r == child.pid) break;
    if (r < 0 && errno != EINTR) return -1;
    if (stop_requested && !told) {
      kill(child.pid, SIGHUP);
      told = true;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Shows a text file of RA's text directory the way RA would.
void show_text_file(const DemoLayout& layout, const std::string& name, Talk& talk) {
  for (const char* ext : {".ASC", ".ANS"}) {
    std::string path = host_path(layout, std::string(kDemoTextDir) + name + ext);
    if (auto bytes = path.empty() ? std::nullopt : read_whole_file(path)) {
      talk.show(*bytes);
      return;
    }
  }
  talk.say("  (the demo has no text file " + name + " in " + kDemoTextDir + ")");
}

// RA's side of one call: run the door, carry out what it left, again and
// again until the caller leaves.
int call_loop(const DemoLayout& layout, int node, const std::string& program,
              std::vector<std::string> env, int link_fd, Talk& talk) {
  const std::string exitinfo = layout.node_dir(node) + "EXITINFO.BBS";
  const std::string ttmp_name = hand_off_file_name(node);
  const std::string ttmp = hand_off_path(layout, node);
  std::string error;
  while (!stop_requested) {
    auto record = read_caller(exitinfo, error);
    if (!record) {
      talk.say(error);
      return kExitFailed;
    }
    const std::string menu = current_menu(*record);
    talk.log("runs the door in " + menu);
    std::error_code ec;
    fs::remove(ttmp, ec);
    const uintmax_t log_offset = file_size_or_0(log_path(layout));
    Child door = start_door(program, env, layout.node_dir(node), link_fd);
    if (door.pid < 0) {
      talk.say("cannot start " + program);
      return kExitFailed;
    }
    int code = wait_door(door);
    std::vector<std::string> door_log = door_log_lines(layout, node, log_offset);
    for (auto it = door_log.begin(); it != door_log.end();) {
      if (it->rfind(kTerminalTypeNote, 0) != 0) {
        ++it;
        continue;
      }
      // The door asked once; the later runs of this call keep its choice.
      const bool utf8 = std::string_view(*it).ends_with(": UTF-8");
      talk.log("terminal type " + it->substr(kTerminalTypeNote.size()));
      for (std::string& e : env)
        if (e == "TAVISEL_CHARSET=auto")
          e = utf8 ? "TAVISEL_CHARSET=utf-8" : "TAVISEL_CHARSET=cp437";
      talk.charset_chosen(utf8);
      it = door_log.erase(it);
    }
    if (stop_requested || !talk.caller_there()) {
      talk.log("the caller has gone");
      return kExitOk;
    }
    talk.clear();
    talk.say("");
    if (code == 127) {
      talk.say("The door " + program + " could not be started.");
      return kExitFailed;
    }
    talk.say("The door has ended (exit code " + std::to_string(code) + "). RA now reads " +
             ttmp_name + ":");
    record = read_caller(exitinfo, error);  // the door wrote it back
    if (!record) {
      talk.say(error);
      return kExitFailed;
    }
    const CallerRecord before = *record;
    auto bytes = read_whole_file(ttmp);
    // What the door logged says why it ended as it did (a refusal, an error).
    for (const std::string& why : door_log) talk.say("  The door wrote in RA's log: " + why);
    if (!bytes) talk.say("  The door left no " + ttmp_name + ".");
    RaOutcome outcome = carry_out_hand_off(bytes.value_or(std::string()), *record);
    for (const RaStep& step : outcome.steps) {
      talk.say("  " + step.words);
      if (!step.text_file.empty()) show_text_file(layout, step.text_file, talk);
    }
    if (outcome.end == RaOutcome::End::log_off) {
      talk.say("The caller has left: the call is over.");
      talk.log("logged off");
      return kExitOk;
    }
    if (outcome.menu != menu) {
      auto target =
          read_whole_file(host_path(layout, std::string(kDemoMenuDir) + outcome.menu + ".MNU"));
      if (!target || !menu_runs_door(*target)) {
        talk.say(target
                     ? "  RA would show its own menu " + outcome.menu +
                           " there; the door does not run in it, so play goes back to " + menu + "."
                     : "  RA has no menu file " + outcome.menu + ".MNU and stays in " + menu + ".");
        *record = before;
      }
    }
    if (!write_caller(exitinfo, *record, error)) {
      talk.say(error);
      return kExitFailed;
    }
    talk.say("  RA's menu stack in EXITINFO.BBS: " + menu_stack_text(*record));
    talk.log("goes to " + current_menu(*record));
    if (!talk.go_on("Press Enter to run the door again in " + current_menu(*record) +
                    ", or Esc or q to leave.")) {
      talk.say("The caller leaves.");
      return kExitOk;
    }
  }
  return kExitOk;
}

// One key from this terminal: true for Enter, false for Esc, q or the end of
// the input.
bool local_go_on(const std::string& question) {
  std::cout << question << std::flush;
  platform::RawMode raw;
  if (!raw.enter(0)) {
    std::string line;
    bool go = static_cast<bool>(std::getline(std::cin, line)) && line != "q" && line != "Q";
    std::cout << "\n";
    return go;
  }
  for (;;) {
    char c = 0;
    ssize_t n = read(0, &c, 1);
    if (n < 0 && errno == EINTR && !stop_requested) continue;
    if (n <= 0) break;
    if (c == '\r' || c == '\n') {
      raw.leave();
      std::cout << "\n";
      return true;
    }
    if (c == 'q' || c == 'Q' || c == 3 || c == 4) break;
    if (c == 27) {
      // A lone Esc leaves; the rest of a cursor key's sequence is thrown away.
      pollfd p{0, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) break;
      char rest[16];
      if (read(0, rest, sizeof rest) <= 0) break;
    }
  }
  raw.leave();
  std::cout << "\n";
  return false;
}

int play_local(const DemoLayout& layout, const std::string& program, const std::string& charset) {
  if (!isatty(0) || !isatty(1)) {
    std::cerr << "tavisel-setup: a local call needs this terminal as the sysop's keyboard and "
                 "screen; without one, serve the demo with --serve PORT\n";
    return kExitFailed;
  }
  std::string error;
  if (!start_local_call(layout, error)) {
    std::cerr << "tavisel-setup: " << error << "\n";
    return kExitFailed;
  }
  Talk talk;
  talk.say = [](const std::string& line) { std::cout << line << "\n" << std::flush; };
  talk.show = [](std::string_view cp437) {
    std::string text = platform::cp437_to_utf8(cp437, platform::Cp437Controls::keep);
    std::string out;
    for (char c : text)
      if (c != '\r' && c != '\f') out.push_back(c);
    std::cout << out << (out.empty() || out.back() == '\n' ? "" : "\n") << std::flush;
  };
  talk.go_on = local_go_on;
  talk.say("A local call on node 1 of the demo BBS in " + layout.root + ": RA hands \"" +
           std::string(kDemoCaller) + "\" to the door in the menu " + kDemoTopMenu + ".");
  talk.say(
      "In the door: Left and Right move the bar between columns, PgUp and PgDn (or Home "
      "and End) within one, Enter or an entry's letter chooses, Esc goes back. At the "
      "sysop's keyboard, as on RA, Up and Down give or take a minute of the caller's time, "
      "and F1-F10 switch the status line.");
  talk.say(
      "When the door ends, play does RA's part: it says what RA does with the temporary "
      "menu the door left, and runs the door again in the menu RA goes to.");
  if (!talk.go_on("Press Enter to call the BBS, or Esc or q to leave.")) return kExitOk;
  // Ctrl-C belongs to the door while it runs (its console is raw); here it ends the call.
  catch_stop_signals();
  int code = call_loop(layout, 1, program, door_environment(layout, false, charset), -1, talk);
  std::cout << "\x1b[0m" << std::flush;
  return code;
}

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
    if (stop_requested) return false;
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
                const std::string& charset) {
  const std::string line = "line " + std::to_string(node) + ": ";
  bool utf8 = charset == "utf-8";
  Talk talk;
  // RA's words are plain ASCII; its text files are code page 437.
  talk.say = [fd](const std::string& text) { send_all(fd, telnet_text(text + "\n")); };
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
  talk.log = [line](const std::string& text) { std::cout << line << text << "\n" << std::flush; };
  std::vector<std::string> env = door_environment(layout, true, charset);
  env.push_back("TAVISEL_NODE=" + std::to_string(node));  // the line RA put this call on
  env.push_back("TAVISEL_CONSOLE_SOCKET=" + console_socket_path(layout, node));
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

int serve(const DemoLayout& layout, const std::string& program, int port,
          const std::string& charset) {
  std::string error;
  int bound = 0;
  int listener = listen_loopback(port, bound, error);
  if (listener < 0) {
    std::cerr << "tavisel-setup: " << error << "\n";
    return kExitFailed;
  }
  catch_stop_signals();
  std::cout << "Serving the demo BBS on 127.0.0.1:" << bound << " (loopback only): call it with "
            << "\"telnet 127.0.0.1 " << bound << "\" or a BBS terminal. Ctrl-C stops.\n"
            << std::flush;
  std::map<pid_t, int> sessions;  // pid -> node
  auto reap = [&](pid_t pid) {
    auto it = sessions.find(pid);
    if (it == sessions.end()) return;
    release_remote_node(layout, it->second);
    std::cout << "line " << it->second << ": the call has ended\n" << std::flush;
    sessions.erase(it);
  };
  while (!stop_requested) {
    int status = 0;
    for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) reap(pid);
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int fd = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int node = kFirstRemoteNode;
    while (node <= kLastRemoteNode &&
           std::any_of(sessions.begin(), sessions.end(), [&](auto& s) { return s.second == node; }))
      ++node;
    if (node > kLastRemoteNode || !prepare_remote_node(layout, node, error)) {
      send_all(fd, node > kLastRemoteNode ? "All lines are busy.\r\n" : "Out of order.\r\n");
      if (node <= kLastRemoteNode) std::cerr << "tavisel-setup: " << error << "\n";
      close(fd);
      continue;
    }
    std::cout << "line " << node << ": a caller from 127.0.0.1:" << ntohs(peer.sin_port)
              << "; watch and take over the call with: tavisel-setup console --follow "
              << console_socket_path(layout, node) << "\n"
              << std::flush;
    pid_t pid = fork();
    if (pid == 0) {
      close(listener);
      setpgid(0, 0);  // the server's Ctrl-C is not the session's; the server hangs it up
      std::cout.flush();
      _exit(run_session(layout, node, fd, program, charset));
    }
    close(fd);
    if (pid < 0) {
      release_remote_node(layout, node);
      continue;
    }
    setpgid(pid, pid);
    sessions[pid] = node;
  }
  close(listener);
  for (auto& [pid, node] : sessions) kill(-pid, SIGHUP);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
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
      deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::cout << "Stopped.\n" << std::flush;
  return kExitOk;
}

}  // namespace

std::vector<std::string> door_environment(const DemoLayout& layout, bool remote,
                                          const std::string& charset) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view v = *e;
    if (v.rfind("TAVISEL_", 0) == 0 || v.rfind("RA=", 0) == 0) continue;
    env.emplace_back(v);
  }
  env.push_back("TAVISEL_DRIVES=" + layout.drive_map());
  env.push_back(std::string("RA=") + kDemoRaDir);
  env.push_back("TAVISEL_HOME=" + layout.door_dir());
  if (remote) {
    env.push_back("TAVISEL_LINK=fd:3");
    env.push_back("TAVISEL_TELNET=1");
    env.push_back("TAVISEL_CONSOLE=none");
  } else {
    env.push_back("TAVISEL_LINK=stdio");
    env.push_back("TAVISEL_CONSOLE=tty");
  }
  if (!charset.empty()) env.push_back("TAVISEL_CHARSET=" + charset);
  return env;
}

std::string find_door_program() {
  std::string dir = platform::executable_directory();
  for (const std::string& candidate : {dir + "tavisel", dir + "../tavisel"}) {
    std::error_code ec;
    if (!dir.empty() && fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0)
      return fs::weakly_canonical(candidate, ec).string();
  }
  return {};
}

std::string console_socket_path(const DemoLayout& layout, int node) {
  return layout.node_dir(node) + "console.sock";
}

bool start_local_call(const DemoLayout& layout, std::string& error) {
  const std::string path = layout.node_dir(1) + "EXITINFO.BBS";
  auto record = read_caller(path, error);
  if (!record) return false;
  ra_goto_menu_clearing_stack(*record, kDemoTopMenu);
  record->set_elapsed(0);
  record->set_time_limit(demo_caller_record().time_limit());
  return write_caller(path, *record, error);
}

bool prepare_remote_node(const DemoLayout& layout, int node, std::string& error) {
  auto record = read_caller(layout.node_dir(1) + "EXITINFO.BBS", error);
  if (!record) return false;
  make_remote_caller(*record, "Guest " + std::to_string(node));
  ra_goto_menu_clearing_stack(*record, kDemoTopMenu);
  record->set_elapsed(0);
  record->set_status_line(1);  // a watcher on the console socket sees the caller at once
  const std::string dir = layout.node_dir(node);
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  if (!write_caller(dir + "EXITINFO.BBS", *record, error) ||
      !write_whole_file(dir + "DORINFO1.DEF", demo_dorinfo(*record), error))
    return false;
  write_useron_line(layout, node, demo_useron_record(*record, node));
  return true;
}

void release_remote_node(const DemoLayout& layout, int node) {
  std::error_code ec;
  fs::remove_all(layout.node_dir(node), ec);
  if (std::string ttmp = hand_off_path(layout, node); !ttmp.empty()) fs::remove(ttmp, ec);
  write_useron_line(layout, node, std::string(UseronRecord::kSize, '\0'));
}

int run_play(const PlayArgs& args, std::ostream& out, std::ostream& err) {
  (void)out;
  DemoLayout layout(args.dir);
  for (const std::string& f : {layout.ra_dir() + "CONFIG.RA", layout.node_dir(1) + "EXITINFO.BBS",
                               layout.door_dir() + "TAVISEL.DAT"}) {
    std::error_code ec;
    if (!fs::is_regular_file(f, ec)) {
      err << "tavisel-setup: " << layout.root << " is not a demo tree (no " << f
          << "); write one with: tavisel-setup demo " << layout.root << "\n";
      return kExitFailed;
    }
  }
  std::string program = args.door.empty() ? find_door_program() : args.door;
  if (program.empty() || access(program.c_str(), X_OK) != 0) {
    err << "tavisel-setup: cannot find the door program"
        << (program.empty() ? " beside tavisel-setup" : " " + program) << "; name it with --door\n";
    return kExitFailed;
  }
  if (args.port)
    return serve(layout, program, *args.port, args.charset.empty() ? "auto" : args.charset);
  return play_local(layout, program, args.charset);
}

}  // namespace setup

// play: the door run as RA runs it, RA's part played between the runs (the
// call in play_ra, the door's process in play_process, the server in
// play_server). This is a host tool, not the door: it forks, execs and serves
// a socket itself.
#include "play_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "commands.h"
#include "demo.h"
#include "door_data.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "platform/linux/raw_mode.h"
#include "play.h"
#include "play_ra.h"
#include "play_server.h"
#include "play_signals.h"
#include "records/useron_record.h"

extern char** environ;

namespace setup {

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;

// One key from the terminal at tty: true for Enter, false for Esc, q or the
// end of the input.
bool local_go_on(int tty, const std::string& question, std::ostream& out) {
  out << question << std::flush;
  platform::RawMode raw;
  raw.enter(tty);
  for (;;) {
    char c = 0;
    ssize_t n = read(tty, &c, 1);
    if (n < 0 && errno == EINTR && !stop_requested()) continue;
    if (n <= 0) break;
    if (c == '\r' || c == '\n') {
      raw.leave();
      out << "\n";
      return true;
    }
    if (c == 'q' || c == 'Q' || c == 3 || c == 4) break;
    if (c == 27) {
      // A lone Esc leaves; the rest of a cursor key's sequence is thrown away.
      pollfd p{tty, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) break;
      char rest[16];
      if (read(tty, rest, sizeof rest) <= 0) break;
    }
  }
  raw.leave();
  out << "\n";
  return false;
}

int play_local(const DemoLayout& layout, const std::string& program, const std::string& charset,
               std::ostream& out, std::ostream& err) {
  // The door's console is the controlling terminal; play's own words may go
  // to a pipe (scripts/demo | tee log).
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) {
    err << "tavisel-setup: a local call needs a terminal as the sysop's keyboard and "
           "screen, and this process has none; without one, serve the demo with --serve PORT\n";
    return kExitFailed;
  }
  struct CloseTty {
    int fd;
    ~CloseTty() { close(fd); }
  } close_tty{tty};
  std::string error;
  if (!start_local_call(layout, error)) {
    err << "tavisel-setup: " << error << "\n";
    return kExitFailed;
  }
  Talk talk;
  talk.say = [&out, tty](const std::string& line) {
    winsize size{};
    const size_t width = ioctl(tty, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    out << wrap_words(line, width) << "\n" << std::flush;
  };
  talk.show = [&out](std::string_view cp437) {
    std::string text = platform::cp437_to_utf8(cp437, platform::Cp437Controls::keep);
    std::string shown;
    for (char c : text)
      if (c != '\r' && c != '\f') shown.push_back(c);
    out << shown << (shown.empty() || shown.back() == '\n' ? "" : "\n") << std::flush;
  };
  talk.go_on = [&out, tty](const std::string& q) { return local_go_on(tty, q, out); };
  talk.say("A local call on node 1 of the demo BBS in " + layout.root + ": RA hands \"" +
           std::string(kDemoCaller) + "\" to the door in the menu " + kDemoTopMenu + ".");
  talk.say(
      "In the door: Left and Right move the bar between columns, PgUp and PgDn (or Home "
      "and End) within one, Enter or an entry's letter chooses, Esc takes the menu's own way out "
      "(in MAIN, log off). At the "
      "sysop's keyboard, as on RA, Up and Down give or take a minute of the caller's time, "
      "and F1-F10 switch the status line; in the jump menu (Tab) and the music menu (Ctrl-D) "
      "the arrow keys move the highlight, Home and End go to the first and the last entry. "
      "When the caller's time is up, the door's farewell box stays a few seconds.");
  talk.say(
      "When the door ends, play does RA's part: it says what RA does with the temporary "
      "menu the door left, and runs the door again in the menu RA goes to.");
  if (!talk.go_on("Press Enter to call the BBS, or Esc or q to leave.")) return kExitOk;
  // Ctrl-C belongs to the door while it runs (its console is raw); here it ends the call.
  catch_stop_signals();
  int code = call_loop(layout, 1, program, door_environment(layout, false, charset), -1, talk);
  out << "\x1b[0m" << std::flush;
  return code;
}

}  // namespace FILE_LOCAL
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
    if (!dir.empty() && FILE_LOCAL::fs::is_regular_file(candidate, ec) &&
        access(candidate.c_str(), X_OK) == 0)
      return FILE_LOCAL::fs::weakly_canonical(candidate, ec).string();
  }
  return {};
}

std::string console_socket_pattern(const DemoLayout& layout) {
  return layout.root + "sockets/node%N.sock";
}

std::string console_socket_path(const DemoLayout& layout, int node) {
  return layout.root + "sockets/node" + std::to_string(node) + ".sock";
}

bool start_local_call(const DemoLayout& layout, std::string& error) {
  const std::string path = layout.node_dir(1) + "EXITINFO.BBS";
  auto record = read_caller(path, error);
  if (!record) return false;
  ra_goto_menu_clearing_stack(*record, kDemoTopMenu);
  record->set_elapsed(0);
  record->set_time_limit(demo_caller_record().time_limit());
  // On line 1 again, should a served demo have left it empty.
  write_useron_line(layout, 1, demo_useron_record(*record, 1));
  return write_caller(path, *record, error);
}

void free_local_line(const DemoLayout& layout, bool free) {
  std::string error;
  auto record = read_caller(layout.node_dir(1) + "EXITINFO.BBS", error);
  write_useron_line(
      layout, 1,
      free || !record ? std::string(UseronRecord::kSize, '\0') : demo_useron_record(*record, 1));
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
  FILE_LOCAL::fs::remove_all(dir, ec);
  FILE_LOCAL::fs::create_directories(dir, ec);
  if (!write_caller(dir + "EXITINFO.BBS", *record, error) ||
      !write_whole_file(dir + "DORINFO1.DEF", demo_dorinfo(*record), error))
    return false;
  write_useron_line(layout, node, demo_useron_record(*record, node));
  return true;
}

void release_remote_node(const DemoLayout& layout, int node) {
  std::error_code ec;
  FILE_LOCAL::fs::remove_all(layout.node_dir(node), ec);
  if (std::string ttmp = hand_off_path(layout, node); !ttmp.empty())
    FILE_LOCAL::fs::remove(ttmp, ec);
  write_useron_line(layout, node, std::string(UseronRecord::kSize, '\0'));
}

int run_play(const PlayArgs& args, std::ostream& out, std::ostream& err) {
  DemoLayout layout(args.dir);
  for (const std::string& f : {layout.ra_dir() + "CONFIG.RA", layout.node_dir(1) + "EXITINFO.BBS",
                               layout.door_dir() + "TAVISEL.DAT"}) {
    std::error_code ec;
    if (!FILE_LOCAL::fs::is_regular_file(f, ec)) {
      err << "tavisel-setup: " << layout.root << " is not a demo tree (no " << f
          << "); write one with: " << args.tool << " demo " << layout.root << "\n";
      return kExitFailed;
    }
  }
  std::string program = args.door.empty() ? find_door_program() : args.door;
  if (program.empty()) {
    err << "tavisel-setup: cannot find the door program tavisel beside tavisel-setup; name it "
           "with --door\n";
    return kExitFailed;
  }
  std::error_code ec;
  if (!FILE_LOCAL::fs::is_regular_file(program, ec) || access(program.c_str(), X_OK) != 0) {
    err << "tavisel-setup: the door program " << program
        << (FILE_LOCAL::fs::exists(program, ec) ? " is not an executable file" : " does not exist")
        << "\n";
    return kExitFailed;
  }
  // The door starts in a node's directory.
  program = FILE_LOCAL::fs::absolute(program, ec).lexically_normal().string();
  if (args.port)
    return serve(layout, program, *args.port, args.charset.empty() ? "auto" : args.charset,
                 args.tool, out, err);
  return FILE_LOCAL::play_local(layout, program, args.charset, out, err);
}

}  // namespace setup

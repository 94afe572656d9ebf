// Process entry: builds the platform from the settings, runs the door, and
// turns the way it ended into the exit code after the exit sequence.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "bbs/exit_sequence.h"
#include "bbs/settings.h"
#include "door.h"
#include "door/entry.h"
#include "door/make_door.h"
#include "door/node_status.h"
#include "platform/linux/console.h"
#include "platform/linux/console_mux.h"
#include "platform/linux/console_socket.h"
#include "platform/linux/fd_link.h"
#include "platform/linux/fork_runner.h"
#include "platform/linux/pc_speaker.h"
#include "platform/linux/signals.h"
#include "platform/linux/tty_link.h"
#include "term/std_output.h"

namespace {
namespace FILE_LOCAL {

// Standard error without a C++ stream: none is set up at start.
void to_stderr(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

constexpr const char* kHelp = R"(tavisel - lightbar menu door for Remote Access

Usage: tavisel [/? | ?]   run as a door (RA starts it from a menu), or with /?
                          or ? show the help screen
       tavisel --help      this text
       tavisel --version

RA hands the caller over in EXITINFO.BBS; the door serves the menu on top of
RA's menu stack and leaves the caller's choice in TTMP<node>.MNU.

Settings (environment):
  TAVISEL_DRIVES   DOS drive letters as host directories, for example
                   C=/srv/bbs/c,D=/srv/bbs/d (a relative one is taken from
                   the current directory at start)
  TAVISEL_HOME     the door's own directory (TAVISEL.DAT, menus.dat,
                   ANIMATE.DAT, POPQUIZ.DAT, music files); default: the
                   executable's directory
  TAVISEL_LINK     the caller's line: stdio (default), fd:N (an inherited
                   socket), tty:PATH (a serial device; tty alone:
                   /dev/ttyS<n-1> for COMn of DORINFO1.DEF)
  TAVISEL_TELNET   1: telnet framing on the caller's line; 0 (default): off
  TAVISEL_CONSOLE  the sysop's screen and keyboard: tty (the controlling
                   terminal), a terminal device path, or none (headless);
                   default: the controlling terminal when it is not the
                   caller's line
  TAVISEL_CONSOLE_SOCKET
                   a Unix socket path the door listens on for the whole run
                   (mode 0600): every connection of this user is one more
                   sysop console (at most 8 at once), beside TAVISEL_CONSOLE
                   or on a headless door; watch and take over with:
                   tavisel-setup console PATH; %N in it stands for the node
                   number (/run/tavisel/node%N.sock); a connection that sends
                   STATUS and a line end first gets one line of JSON about
                   the call instead; all nodes on one board:
                   tavisel-setup nodes --sockets PATTERN. A socket that cannot
                   be made (a path of 108 bytes or more, which no socket
                   address holds, among others) is named on standard error
                   and in RA's log, and the door runs without it
  TAVISEL_CHARSET  cp437 (default: bytes as they are), utf-8 (the caller's
                   terminal gets code page 437 as UTF-8) or auto (with telnet
                   framing: UTF-8 when the terminal type the caller's client
                   names is xterm-like, code page 437 for ANSI, ANSI-BBS,
                   SyncTERM and the rest; logged in RA's log); CP437, UTF-8
                   and utf8 are taken too
  TAVISEL_NODE     the node (1-255) this run serves, as the BBS knows it;
                   default: the caller's line in USERON.BBS (node 1 when it
                   has no lines)
  TAVISEL_SPEAKER  where the animations' ANSI music plays: off (default:
                   silent), pcspkr (the PC speaker's input event device), or
                   the path of an input event device that takes tones (EV_SND,
                   SND_TONE)
  RA               RA's system directory, where CONFIG.RA is looked for
  COMSPEC, SHELL   the sysop's command interpreter (Alt-J); neither set: /bin/sh
  VokaChat         the callers the sysop chat (Alt-C) starts full-screen for:
                   ANS, AVT and EMSI, in any mix; unset: every caller who can
                   take a full-screen chat
  COLORTERM        truecolor or 24bit: the console shows the help screen's fades

Keys in the menu: Tab the jump menu (with menus.dat), Ctrl-D the music menu
(*.MUS), Ctrl-S who is online; at the sysop's keyboard Alt-M the jump menu for
the sysop alone, Alt-P a pop quiz (POPQUIZ.DAT) whose wrong answer hangs up.

The sysop's keys: F1-F10 the status line's pages (F9 lists these keys, F10
hides it), Up/Down a minute more/less, Alt-C chat (Alt-Shift-C the line chat),
Alt-E the user editor, Alt-G line noise, Alt-H hang up, Alt-J a shell, Alt-L
lock out, Alt-N sysop next, Alt-O paging (PageStat.RA), Alt-Q back to RA, Alt-S
a new security level, Alt-F1-Alt-F10 RA's sysop commands (CONFIG.RA).

A setting that is set but malformed is named on standard error and the door
ends with exit code 2 before it touches any of RA's files.

Exit codes: 0 after a hand-off and every end inside the door, 254 after the help
screen and after " ANSI FILE NOT FOUND!!!!!! " (the menu's screen is missing),
2 for a malformed setting, a run-time error number logged in RA's system log
(2 a jump menu's file not found, 100 read error, 101 write error, 255 a fault
of the door itself).
)";

platform::LinkOptions link_options(const Settings& s) {
  platform::LinkOptions o;
  o.telnet = s.telnet;
  o.utf8 = s.charset == Charset::utf8;
  o.charset_by_terminal_type = s.telnet && s.charset == Charset::automatic;
  return o;
}

// The caller's line as the settings name it; a serial device without a path
// waits for the COM port of the drop file.
void set_up_link(Door& door) {
  const Settings& s = *door.settings;
  const platform::LinkOptions options = link_options(s);
  if (s.link.kind == LinkSetting::Kind::socket) {
    door.dev.link = platform::make_socket_link(s.link.fd, options);
  } else if (s.link.kind == LinkSetting::Kind::tty) {
    std::string path = s.link.device;
    door.dev.link_for_port = [path,
                              options](uint16_t port) -> std::unique_ptr<platform::SerialLink> {
      std::string device = path.empty() ? "/dev/ttyS" + std::to_string(port) : path;
      if (path.empty() && port == 0xFFFF) return nullptr;  // no COM port in the drop file
      return platform::make_tty_link(device, 0, options);
    };
  } else {
    door.dev.link = platform::make_stdio_link(options);
  }
}

void attach_console(Door& door, const std::string& device) {
  std::string error;
  platform::Console c = platform::open_console(device, error);
  if (!c.keyboard) {
    to_stderr("tavisel: console " + error + "; running headless\n");
    return;
  }
  // The terminal first: it is the one a child program gets.
  door.dev.keyboard = platform::join_keyboards(std::move(c.keyboard), std::move(door.dev.keyboard));
  door.dev.view = platform::join_views(std::move(c.view), std::move(door.dev.view));
}

void open_console_socket_at(Door& door, const std::string& path) {
  std::string error;
  std::shared_ptr<platform::ConsoleSocket> socket = platform::open_console_socket(path, error);
  if (!socket) {
    const std::string note = "Console socket " + error + "; running without it";
    to_stderr("tavisel: " + note + "\n");
    door.layer.start_up_notes.push_back(note);  // for RA's log, once start-up knows it
    return;
  }
  socket->set_status_source(
      [&door](size_t watchers) { return door::node_status_json(door, watchers); });
  door.dev.keyboard = platform::join_keyboards(std::move(door.dev.keyboard), socket);
  door.dev.view = platform::join_views(std::move(door.dev.view), socket);
}

// A path with %N in it is the node's own once the node is known: at once when
// the BBS names it, else when start-up has found the caller's line.
void set_up_console_socket(Door& door) {
  const std::string& pattern = door.settings->console_socket;
  if (pattern.empty()) return;
  if (pattern.find("%N") == std::string::npos)
    open_console_socket_at(door, pattern);
  else if (door.settings->node)
    open_console_socket_at(door, path_for_node(pattern, *door.settings->node));
  else
    door.dev.node_known = [&door, pattern] {
      open_console_socket_at(door, path_for_node(pattern, door.call.node_number));
    };
}

void set_up_console(Door& door) {
  const ConsoleSetting& choice = door.settings->console;
  if (choice.kind == ConsoleSetting::Kind::none) return;
  if (choice.kind == ConsoleSetting::Kind::tty) return attach_console(door, "tty");
  if (choice.kind == ConsoleSetting::Kind::device) return attach_console(door, choice.device);
  const bool stdio_link = door.settings->link.kind == LinkSetting::Kind::stdio;
  if (!platform::controlling_terminal_exists()) return;
  if (stdio_link && platform::controlling_terminal_is_stdio()) {
    // The terminal may be the caller's line: it becomes the console only for a local call.
    door.dev.open_local_console = [&door] { attach_console(door, "tty"); };
    return;
  }
  attach_console(door, "tty");
}

// The local speaker as the setting names it; a speaker that cannot be opened
// is named on standard error and the music stays silent.
std::unique_ptr<platform::Speaker> make_speaker(const SpeakerSetting& setting) {
  if (setting.kind == SpeakerSetting::Kind::silent)
    return std::make_unique<platform::SilentSpeaker>();
  std::string device = setting.device;
  std::string error;
  if (setting.kind == SpeakerSetting::Kind::pcspkr) device = platform::find_pc_speaker_device();
  if (device.empty()) error = "no PC speaker event device (is the pcspkr module loaded?)";
  std::unique_ptr<platform::Speaker> speaker;
  if (!device.empty()) speaker = platform::open_pc_speaker(device, error);
  if (speaker) return speaker;
  to_stderr("tavisel: TAVISEL_SPEAKER: " + error + "; the music stays silent\n");
  return std::make_unique<platform::SilentSpeaker>();
}

// There is no caller for the help screen: the terminal is the sysop's.
void set_up_help_console(Door& door) {
  const ConsoleSetting& choice = door.settings->console;
  if (choice.kind == ConsoleSetting::Kind::none) return;
  if (choice.kind == ConsoleSetting::Kind::device) return attach_console(door, choice.device);
  if (choice.kind == ConsoleSetting::Kind::tty || platform::controlling_terminal_exists())
    attach_console(door, "tty");
}

}  // namespace FILE_LOCAL
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!args.empty() && args[0] == "--help") {
    std::fputs(FILE_LOCAL::kHelp, stdout);
    return 0;
  }
  if (!args.empty() && args[0] == "--version") {
    std::printf("%s for Linux\n", door::kVersionText);
    return 0;
  }

  auto door = door::make_door();
  // A malformed setting ends the run here, before anything of RA's is opened.
  if (std::vector<std::string> problems = load_settings(*door->settings); !problems.empty()) {
    for (const std::string& problem : problems) FILE_LOCAL::to_stderr("tavisel: " + problem + "\n");
    return 2;
  }
  platform::install_signal_handlers();
  Devices& dev = door->dev;
  dev.console_out = FILE_LOCAL::to_stderr;
  dev.console_out_utf8 = platform::locale_is_utf8();
  door->fs = platform::DosFs(door->settings->drives);
  dev.clock = platform::make_system_clock();
  dev.waiter = platform::make_poll_waiter();
  dev.speaker = FILE_LOCAL::make_speaker(door->settings->speaker);
  dev.runner = platform::make_fork_runner();
  dev.hangup_requested = [] { return platform::hangup_signal_pending(); };
  const bool help = !args.empty() && (args[0] == "/?" || args[0] == "?");
  if (!help) {
    FILE_LOCAL::set_up_link(*door);
    FILE_LOCAL::set_up_console(*door);
    FILE_LOCAL::set_up_console_socket(*door);
  } else {
    FILE_LOCAL::set_up_help_console(*door);
  }

  int code = 0;
  platform::RunTimeError error{};
  const platform::RunTimeError* failed = nullptr;
  try {
    door::run_menu_door(*door, args);
  } catch (const platform::ProgramEnd& end) {
    code = end.code;
  } catch (const platform::RunTimeError& e) {
    error = e;
    failed = &error;
    code = e.number;
  } catch (const std::exception& e) {
    // Anything else is a fault of the door itself: logged like a run-time error.
    term::console_write(*door, std::string("tavisel: ") + e.what() + "\r\n");
    error = {255, 0};
    failed = &error;
    code = 255;
  }
  return bbs::door_exit_sequence(*door, code, failed);
}

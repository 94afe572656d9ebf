#pragma once
// tavisel-setup console: the sysop's end of a door's console socket. This
// terminal in raw mode, the door's picture in, the keys out, until Ctrl-]
// or the door's end; the terminal is put back at every end.
#include <ostream>
#include <string>
#include <string_view>

namespace setup {

// The byte that detaches instead of going to the door (Ctrl-]).
inline constexpr char kDetachKey = 0x1D;

struct ConsoleArgs {
  std::string path;     // the door's TAVISEL_CONSOLE_SOCKET
  bool follow = false;  // stay for the door's next runs (each menu choice ends one)
};

// Relays between the socket at path and in_fd / out_fd (a terminal is put in
// raw mode for the while); messages for the sysop go to err. With follow, a
// door's end is not the end: its next run at path is waited for and attached.
// first_keys go to the door as typed right after the first connect.
int attach_console(const std::string& path, int in_fd, int out_fd, std::ostream& err,
                   bool follow = false, std::string_view first_keys = {});
// The same on standard input and output.
int run_console(const ConsoleArgs& args, std::ostream& err);

// The door's console socket at path, connected without waiting (a door too
// busy to take one more is EAGAIN); the descriptor stays non-blocking. -1 and
// errno on failure, ENAMETOOLONG for a path no socket address holds.
int connect_console_socket(const std::string& path);

// Beside a door's socket, the file a server keeps for as long as one call on
// that socket lasts (node2.sock: node2.call), holding what tells this call
// from the next: a follower that attached during a call ends when the file is
// gone or names another call. Where no server keeps one, nothing changes.
std::string call_marker_path(const std::string& socket_path);

}  // namespace setup

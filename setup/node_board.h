#pragma once
// tavisel-setup nodes: every node of the BBS on one full-screen board in this
// terminal, kept live by inotify on RA's files and by the doors' console
// sockets; from it the sysop takes a node over, chats, leaves a node message
// or hangs a caller up.
#include <map>
#include <ostream>
#include <string>

namespace setup {

struct NodesArgs {
  std::string ra_dir;                  // RA's system directory (USERON.BBS, CONFIG.RA)
  std::string sockets;                 // a pattern with %N, a directory, or one socket; empty: none
  std::map<char, std::string> drives;  // for CONFIG.RA's DOS paths
};

// The board on in_fd / out_fd (a terminal, put in raw mode for the while)
// until Q or a stop signal; messages that outlast it go to err.
int node_board(const NodesArgs& args, int in_fd, int out_fd, std::ostream& err);

}  // namespace setup

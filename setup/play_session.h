#pragma once
// play's calls: the built door run on a demo tree as RA runs it, as a local
// call in this terminal or, served on a loopback port, one remote call per
// connection with the socket as the caller's line. Between runs play stands
// in for RA (play.h).
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace setup {

struct DemoLayout;

// The door's environment for a call on a node of the demo tree: the process
// environment without any earlier door settings, then the tree's drive map,
// RA's directory, the door's home, the caller's line, and the caller's
// character set when one is given (cp437, utf-8 or auto).
std::vector<std::string> door_environment(const DemoLayout& layout, bool remote,
                                          const std::string& charset = {});

// The tavisel program beside this tool (also one directory up, as in the build
// tree); empty when there is none.
std::string find_door_program();

// Where the doors of served calls listen for the sysop's console: one
// directory for all nodes, %N standing for the node (TAVISEL_CONSOLE_SOCKET).
std::string console_socket_pattern(const DemoLayout& layout);
// The socket of the door on node n.
std::string console_socket_path(const DemoLayout& layout, int node);

// Makes node n's start directory for a remote call from node 1's: the caller
// record of a remote ANSI caller "Guest n" in the top menu, its drop file, and
// the caller's line in RA's USERON.BBS. False and a message on failure.
bool prepare_remote_node(const DemoLayout& layout, int node, std::string& error);
// Removes the node's directory, its temporary menu and its USERON.BBS entry.
void release_remote_node(const DemoLayout& layout, int node);

// Starts the local caller's call afresh: the top menu as the only one on the
// stack, the day's minutes unused.
bool start_local_call(const DemoLayout& layout, std::string& error);
// Empties line 1 of USERON.BBS while the demo is served (nobody sits at the
// local keyboard then), or puts the local caller back on it.
void free_local_line(const DemoLayout& layout, bool free);

}  // namespace setup

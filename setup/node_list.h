#pragma once
// The nodes of an RA system as the node board shows them: who is on each line
// (USERON.BBS), what they do (the activity files), and what the door on a
// line says of its call when asked through its console socket. Every text is
// kept in code page 437, as the console draws it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

// One status line of a door's console socket.
struct DoorStatus {
  int node = 0;
  std::string name, city, menu, version;  // code page 437
  int64_t speed = 0, time_left = 0, watchers = 0, idle_seconds = 0;
  bool wants_chat = false;
};
// The JSON object the door answers a status request with; nullopt when the
// line is no such object or has no node from 1 to 255. Texts come back from
// UTF-8 to code page 437 ('?' where it has no character).
std::optional<DoorStatus> parse_door_status(std::string_view line);

// Who USERON.BBS says is on a line, and what the line's activity file says.
struct LineEntry {
  int node = 0;
  std::string name, city, doing;  // code page 437
  int64_t speed = 0;
};
// USERON.BBS has a record for each line, 255 of them at the most.
inline constexpr size_t kUseronLines = 255;
// The records of a USERON.BBS image that name a caller: record k is line k
// (the first kUseronLines records).
std::vector<LineEntry> useron_lines(std::string_view file);
// RA's words for a USERON.BBS status (0-5), or the record's own text (255).
std::string useron_status_words(uint8_t status, std::string_view text);

// Where the doors' console sockets are: a pattern with %N in its file name
// (/run/tavisel/node%N.sock) or in the name of the directory that holds it
// (/srv/bbs/NODE%N/console.sock), a directory of sockets, or one socket.
struct SocketPlace {
  std::string dir;  // the directory they (or the node directories) appear in, with its slash
  // Names that are prefix, a node number and suffix; with any_name every
  // socket in dir (the node then comes from its status).
  std::string prefix, suffix;
  bool any_name = false;
  bool single = false;  // exactly dir + prefix
  // With %N in a directory's name: the names above are the node directories
  // in dir, and each holds its socket under this name.
  std::string file;
  bool in_node_directory() const { return !file.empty(); }
};
// What --sockets names; nullopt and the reason when %N stands elsewhere than
// in the socket's name or its directory's, or more than once.
std::optional<SocketPlace> socket_place(const std::string& where, std::string& error);
// Whether a name in the place's directory is one of its sockets (or node
// directories); the node its name gives (0 when only its status can say) in node.
bool socket_name_matches(const SocketPlace& place, std::string_view name, int& node);
// The node directories there now, each with its slash (none unless %N is in one).
std::vector<std::string> node_directories(const SocketPlace& place);
// The sockets there now, by path, with the node each name gives.
std::map<std::string, int> find_sockets(const SocketPlace& place);

// One row of the board: a line with a caller, a door that listens, or both.
struct NodeRow {
  int node = 0;
  std::string name, city, doing;  // code page 437
  int64_t speed = 0;
  std::optional<DoorStatus> door;
  uint64_t door_asked_ms = 0;  // when door was answered, for the idle time since
  std::string socket;          // the door's console socket; empty: no door listens
};
// A door's answer and when it came.
struct DoorAnswer {
  DoorStatus status;
  uint64_t asked_ms = 0;
};
// The board's rows in node order: the lines of USERON.BBS and the doors that
// answered (by socket path), a door's own account of its call first.
std::vector<NodeRow> merge_rows(const std::vector<LineEntry>& lines,
                                const std::map<std::string, DoorAnswer>& doors);

}  // namespace setup

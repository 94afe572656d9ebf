// The node board's rows: the doors' status lines read back (whatever bytes a
// socket sends), USERON.BBS lines, and which socket files are a node's.
#include "node_list.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/ra_tree.h"
#include "support/temp_dir.h"

namespace {
namespace FILE_LOCAL {

using setup::parse_door_status;

// Takes the node board's steps one at a time, each on hand-made input, and compares the results
// field by field. Two tests parse bytes, a door's JSON status line and a file of USERON records.
// One turns a socket path pattern into a directory and node numbers, first on names alone, then on
// real files in a temporary directory, where the later checks need the socket bound and moved by
// the earlier steps. The last joins caller lines and door statuses built directly in memory, so it
// does not depend on the parsers.
TEST(NodeList, ADoorsStatusLineIsReadBackWithItsTextsInCodePage437) {
  // The input ends with a key that has no field here, "later", and a null value; the line must
  // still parse.
  auto st = parse_door_status(
      "{\"node\":2,\"name\":\"Ann \\\"A\\\" Lee\",\"city\":\"Z\xC3\xBCrich\\u2500\\ud83d\\ude00\","
      "\"speed\":38400,\"menu\":\"MAIN\",\"time_left\":55,\"wants_chat\":true,\"watchers\":1,"
      "\"idle_seconds\":12,\"version\":\"Tavisel 3.60\",\"later\":null}");
  ASSERT_TRUE(st);
  EXPECT_EQ(st->node, 2);
  EXPECT_EQ(st->name, "Ann \"A\" Lee");
  EXPECT_EQ(st->city, "Z\x81rich\xC4?");  // a character code page 437 lacks is a ?
  EXPECT_EQ(st->speed, 38400);
  EXPECT_EQ(st->menu, "MAIN");
  EXPECT_EQ(st->time_left, 55);
  EXPECT_TRUE(st->wants_chat);
  EXPECT_EQ(st->watchers, 1);
  EXPECT_EQ(st->idle_seconds, 12);
  EXPECT_EQ(st->version, "Tavisel 3.60");
  // An escape in a name stays a character: drawn as its glyph, never sent as a control.
  auto esc = parse_door_status("{\"node\":4,\"name\":\"\\u001b[2J\"}");
  ASSERT_TRUE(esc);
  EXPECT_EQ(esc->name, "\x1b[2J");

  // A node must be a number from 1 to 255, so 0, 256 and "2" in quotes all fail, as does a missing
  // one. The rest break the syntax: an unclosed object, a trailing comma, text before or after the
  // object, a raw line end inside a string, an unknown escape and a minus without digits.
  for (const char* bad :
       {"", "{}", "[1]", "{\"node\":0}", "{\"node\":256}", "{\"node\":\"2\"}", "{\"name\":\"x\"}",
        "{\"node\":2", "{\"node\":2,}", "{\"node\":2} x", "{\"node\":2,\"name\":\"a\nb\"}",
        "{\"node\":2,\"name\":\"\\q\"}", "{\"node\":-}", "\x1b[2J{\"node\":2}"})
    EXPECT_FALSE(parse_door_status(bad)) << bad;
}

TEST(NodeList, UseronLinesAreTheRecordsThatNameACaller) {
  // The 214 zero bytes are one whole blank record between two callers. It must be skipped without
  // shifting the records after it, which gives three lines from four whole records.
  std::string file =
      support::useron_record_bytes({"Demo Caller", 1, "", 0, "Here", 3}) + std::string(214, '\0') +
      support::useron_record_bytes({"Ann Other", 3, "", 2400, "There", 255, 0, "Upstairs"}) +
      support::useron_record_bytes({"Bob", 4, "", 9600, "", 9}) +
      std::string(100, 'x');  // half a record is none
  auto lines = setup::useron_lines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].node, 1);
  EXPECT_EQ(lines[0].doing, "In a door");
  EXPECT_EQ(lines[0].speed, 0);
  EXPECT_EQ(lines[1].node, 3);
  EXPECT_EQ(lines[1].name, "Ann Other");
  EXPECT_EQ(lines[1].city, "There");
  EXPECT_EQ(lines[1].speed, 2400);
  // Status 255 takes the record's own text, whereas 3 gives a fixed phrase and 9, on Bob's record,
  // falls back to "Unknown".
  EXPECT_EQ(lines[1].doing, "Upstairs");
  EXPECT_EQ(lines[2].doing, "Unknown");
}

TEST(NodeList, ASocketPlaceNamesItsNodesFiles) {
  support::TempDir tmp;
  const std::string dir = tmp.path().string() + "/";
  struct Case {
    std::string where, name;
    bool matches;
    // 0 stands both for a name that does not match and for a match whose pattern has no %N to read
    // a number from.
    int node;
  } cases[] = {
      {dir + "node%N.sock", "node2.sock", true, 2},
      {dir + "node%N.sock", "node255.sock", true, 255},
      {dir + "node%N.sock", "node256.sock", false, 0},
      {dir + "node%N.sock", "node02.sock", false, 0},
      {dir + "node%N.sock", "node.sock", false, 0},
      {dir + "node%N.sock", "nodex.sock", false, 0},
      {dir + "node%N.sock", "node2.sock.old", false, 0},
      {dir + "%N", "17", true, 17},
      {dir, "anything.sock", true, 0},  // a directory: its status says the node
      {dir, ".hidden", false, 0},
      {dir + "console.sock", "console.sock", true, 0},
      {dir + "console.sock", "other.sock", false, 0},
      {dir + "NODE%N/console.sock", "NODE12", true, 12},  // the node's own directory
      {dir + "NODE%N/console.sock", "NODE", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where + " " + c.name);
    std::string error;
    auto place = setup::socket_place(c.where, error);
    ASSERT_TRUE(place) << error;
    // The same directory is expected for the NODE%N/console.sock patterns too: the place to list
    // is the one above the part holding %N.
    EXPECT_EQ(place->dir, dir);
    // Starting at -1 shows that the call sets the node to 0 itself, even when the name does not
    // match.
    int node = -1;
    EXPECT_EQ(setup::socket_name_matches(*place, c.name, node), c.matches);
    EXPECT_EQ(node, c.node);
  }
  std::string error;
  for (const std::string& bad : std::vector<std::string>{"/run/%N/x/console.sock",
                                                         "/run/n%N/%N.sock", dir + "n%N-%N.sock"}) {
    EXPECT_FALSE(setup::socket_place(bad, error)) << bad;
    EXPECT_NE(error.find("%N may stand once"), std::string::npos) << error;
  }

  // Only sockets count: a file of the same name is none.
  std::ofstream(dir + "node3.sock") << "not a socket";
  // Binding is enough to create the socket file; nothing listens on it or connects to it.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = dir + "node5.sock";
  // The address was zeroed, so copying at most one byte less than the array keeps the path
  // terminated.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  auto found = setup::find_sockets(*setup::socket_place(dir + "node%N.sock", error));
  EXPECT_EQ(found, (std::map<std::string, int>{{path, 5}}));
  // Each node's socket in its own directory.
  std::filesystem::create_directories(dir + "NODE5");
  // NODE6 stays without a socket: it must appear among the node directories but not among the
  // sockets found.
  std::filesystem::create_directories(dir + "NODE6");
  // A rename keeps the file a socket, so the one bound above can serve for the second layout.
  std::filesystem::rename(path, dir + "NODE5/console.sock");
  auto place = setup::socket_place(dir + "NODE%N/console.sock", error);
  ASSERT_TRUE(place) << error;
  EXPECT_EQ(setup::find_sockets(*place),
            (std::map<std::string, int>{{dir + "NODE5/console.sock", 5}}));
  EXPECT_EQ(setup::node_directories(*place),
            (std::vector<std::string>{dir + "NODE5/", dir + "NODE6/"}));
  close(fd);
}

TEST(NodeList, RowsJoinTheLinesAndTheDoorsByNode) {
  std::vector<setup::LineEntry> lines = {{1, "Demo Caller", "Here", "In a door", 0},
                                         {7, "Ann Other", "There", "Browsing", 2400}};
  setup::DoorStatus door;
  door.node = 2;
  door.name = "Guest 2";
  door.menu = "MAIN";
  door.speed = 38400;
  // The copy keeps the menu and speed of node 2's door; only the fields set below differ.
  setup::DoorStatus on_seven = door;
  on_seven.node = 7;
  on_seven.name = "Ann Other";
  on_seven.city = "Elsewhere";
  auto rows =
      setup::merge_rows(lines, {{"/s/node2.sock", {door, 5}}, {"/s/node7.sock", {on_seven, 6}}});
  // Node 7 is in both inputs and must give one row, so two lines and two doors make three rows,
  // ordered by node.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].node, 1);
  EXPECT_FALSE(rows[0].door);
  EXPECT_EQ(rows[1].node, 2);
  EXPECT_EQ(rows[1].socket, "/s/node2.sock");
  // No line exists for node 2, so this text comes from the door's presence alone.
  EXPECT_EQ(rows[1].doing, "In a door");
  EXPECT_EQ(rows[2].city, "Elsewhere");  // the door's own account
  // The door's city wins over the line's "There", but what the caller is doing still comes from
  // the line.
  EXPECT_EQ(rows[2].doing, "Browsing");
  EXPECT_EQ(rows[2].door_asked_ms, 6u);
}

}  // namespace FILE_LOCAL
}  // namespace

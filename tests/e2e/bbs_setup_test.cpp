// The per-node wrapper that README.md and tavisel(1) give the sysop, run as
// it is written (only its places moved to a demo tree) for a remote caller on
// its standard input and output: what the documents say it does, it does.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "demo.h"
#include "support/door_call.h"
#include "support/exitinfo_offsets.h"
#include "support/process.h"
#include "support/ra_tree.h"
#include "support/temp_dir.h"

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;

std::string document_text(const std::string& relative) {
  std::ifstream in(std::string(TAVISEL_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void replace_every(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The README's wrapper: the indented block that starts with "#!/bin/sh".
std::string readme_wrapper() {
  std::istringstream in(document_text("README.md"));
  std::string script, line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == "    #!/bin/sh") inside = true;
    if (!inside) continue;
    if (line.rfind("    ", 0) != 0 && !line.empty()) break;
    script += (line.size() > 4 ? line.substr(4) : "") + "\n";
  }
  return script;
}

// The man page's: the .nf block after "A wrapper per node", its escapes undone.
std::string man_wrapper() {
  const std::string man = document_text("man/tavisel.1");
  const size_t section = man.find(".SS A wrapper per node");
  if (section == std::string::npos) return {};
  const size_t start = man.find(".nf\n", section) + 4;
  std::string script = man.substr(start, man.find(".fi\n", start) - start);
  replace_every(script, "\\(aq", "'");
  replace_every(script, "\\-", "-");
  replace_every(script, "\\e", "\\");
  return script;
}

struct Wrapper {
  const char* where;
  std::string script;
  friend void PrintTo(const Wrapper& w, std::ostream* os) { *os << w.where; }
};

class NodeWrapper : public ::testing::TestWithParam<Wrapper> {
 protected:
  // The wrapper with its places on the demo tree: RA's drive C: is the tree,
  // the door's home its DOOR/, the door the one built here.
  void SetUp() override {
    ASSERT_TRUE(setup::write_demo_tree(root_).ok());
    std::string script = GetParam().script;
    ASSERT_NE(script.find("exec /usr/bin/tavisel"), std::string::npos) << script;
    replace_every(script, "c=/srv/bbs/c", "c=" + root_);
    replace_every(script, "$c/TAVISEL\"", "$c/DOOR\"");
    replace_every(script, "exec /usr/bin/tavisel", std::string("exec ") + TAVISEL_BINARY);
    wrapper_ = tmp_.path().string() + "/tavisel-node";
    std::ofstream(wrapper_) << script;
    fs::permissions(wrapper_, fs::perms::owner_all);
    // Node 3: node 1's directory with a caller on a line of 38400 bps.
    fs::copy(root_ + "/NODE1", root_ + "/NODE3");
    std::string exitinfo = support::RaTree::read(root_ + "/NODE3/EXITINFO.BBS");
    exitinfo[support::exitinfo::kBaud] = static_cast<char>(38400 & 0xff);
    exitinfo[support::exitinfo::kBaud + 1] = static_cast<char>(38400 >> 8);
    std::ofstream(root_ + "/NODE3/EXITINFO.BBS", std::ios::binary) << exitinfo;
  }

  // Runs the wrapper for node 3 with the caller's end of a socket pair as its
  // standard input and output; what the caller sends once the menu is drawn
  // (nothing: the caller hangs up).
  int call(const std::string& keys, const support::Environment& extra = {}) {
    int line[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line), 0);
    support::ProcessOptions o;
    o.argv = {"/bin/sh", wrapper_, "3"};
    o.env = {{"PATH", "/usr/bin:/bin"}};
    for (const auto& [name, value] : extra) o.env[name] = value;
    o.fds = {{0, line[1]}, {1, line[1]}};
    support::Process door(o);
    close(line[1]);
    std::string received;
    menu_drawn_ = support::read_until(line[0], received, "Goodbye, log off", 15000);
    if (!keys.empty()) {
      // A door that is gone already must not end the test with SIGPIPE.
      EXPECT_EQ(send(line[0], keys.data(), keys.size(), MSG_NOSIGNAL), ssize_t(keys.size()));
      support::read_for(line[0], received, 15000);  // up to the door's end of the line
    }
    close(line[0]);
    return door.wait(15000);
  }

  std::string hand_off() const {
    std::error_code ec;
    return fs::exists(ttmp_, ec) ? support::RaTree::read(ttmp_) : std::string();
  }

  support::TempDir tmp_;
  std::string root_ = tmp_.path().string() + "/bbs";
  std::string wrapper_;
  std::string ttmp_ = root_ + "/RA/MENUS/TTMP03.MNU";
  bool menu_drawn_ = false;
};

constexpr size_t kMnuRecord = 464, kMnuType = 0, kMnuData = 276;

std::string hand_off_data(const std::string& menu, size_t record) {
  const size_t at = record * kMnuRecord + kMnuData;
  return menu.substr(at + 1, static_cast<unsigned char>(menu[at]));
}

TEST_P(NodeWrapper, RunsTheDoorForItsNodeAndLeavesTheHandOff) {
  ASSERT_FALSE(GetParam().script.empty()) << GetParam().where << " has no wrapper";
  // A choice: FILES, then the way back to MAIN.
  EXPECT_EQ(call("F"), 0);
  EXPECT_TRUE(menu_drawn_);
  std::string menu = hand_off();
  ASSERT_EQ(menu.size(), 3 * kMnuRecord);
  EXPECT_EQ(menu[kMnuRecord + kMnuType], 1);
  EXPECT_EQ(hand_off_data(menu, 1), "FILES");
  EXPECT_EQ(hand_off_data(menu, 2), "MAIN");
  EXPECT_TRUE(fs::exists(root_ + "/NODE3/EXITINFO.BBS"));
  EXPECT_FALSE(fs::exists(root_ + "/NODE3/console.sock")) << "removed at the end";

  // A hang-up: the log-off entry the door wrote when its menu came up.
  EXPECT_EQ(call(""), 0);
  menu = hand_off();
  ASSERT_EQ(menu.size(), 2 * kMnuRecord);
  EXPECT_EQ(menu[kMnuRecord + kMnuType], 9);
  EXPECT_NE(support::RaTree::read(root_ + "/RA/RA.LOG").find("RA03 Carrier lost."),
            std::string::npos);

  // A run that ends before its menu: no hand-off is left, not even the last
  // one, and the reason is kept.
  EXPECT_EQ(call("", {{"TAVISEL_LINK", "fd:abc"}}), 2);
  EXPECT_FALSE(menu_drawn_);
  EXPECT_EQ(hand_off(), "");
  EXPECT_NE(support::RaTree::read(root_ + "/NODE3/tavisel.err").find("TAVISEL_LINK"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Documents, NodeWrapper,
                         ::testing::Values(Wrapper{"README.md", readme_wrapper()},
                                           Wrapper{"man/tavisel.1", man_wrapper()}),
                         [](const auto& info) { return info.index == 0 ? "Readme" : "ManPage"; });

}  // namespace FILE_LOCAL
}  // namespace

// Eight built doors on one RA tree at once, each a caller on its own node,
// sending each other node messages while they start, hang up and start again
// and log: afterwards every message sent was received exactly once, every log
// line is whole, USERON.BBS is as it was, no TTMP is torn and no activity
// file is left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include "support/door_call.h"

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;
using support::RaTree;
using Clock = std::chrono::steady_clock;

constexpr int kNodes = 8;
constexpr int kRuns = 2;  // the first ends in a hang-up, the second in a choice
constexpr int kMessagesPerRun = 10;
constexpr int kStepTimeoutMs = 20000;  // one step of one door; the whole test stays bounded

const char* const kPressEnter = "Press (Enter) to continue:";

std::string caller(int node) { return "Caller " + std::to_string(node); }

// One caller on one node: its door, its line and what it has seen.
class NodeCall {
 public:
  NodeCall(const RaTree& tree, int node) : tree_(tree), node_(node) {}

  bool start() {
    support::Environment env = support::door_env(tree_.root(), tree_.ra_dir());
    env["TAVISEL_NODE"] = std::to_string(node_);
    if (!line_.start_door(env, tree_.root() + "NODE" + std::to_string(node_) + "/")) return false;
    line_.received.clear();
    mark_ = answered_ = 0;
    return true;
  }

  // Answers every press-Enter prompt of a node message seen so far, then
  // reads what has come within 50 ms; false when the line is gone.
  bool pump() {
    for (size_t at; (at = seen().find(kPressEnter, answered_)) != std::string::npos;) {
      answered_ = at + 1;
      if (!send("\r")) return false;
    }
    const size_t had = seen().size();
    if (line_.read_some(50) < 0) return false;
    all_.append(seen(), had);
    return true;
  }
  // Reads until text shows after the mark; the mark then moves past it.
  bool until(const std::string& text) {
    const auto end = Clock::now() + std::chrono::milliseconds(kStepTimeoutMs);
    for (;;) {
      if (size_t at = seen().find(text, mark_); at != std::string::npos) {
        mark_ = at + text.size();
        return true;
      }
      if (Clock::now() > end || !pump()) return false;
    }
  }
  bool send(const std::string& bytes) {
    return write(line_.caller, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // Sends one message to node `to`; sent tells whether the door said so.
  bool message(int to, const std::string& text, bool& sent) {
    if (!send("\x13") || !until("enter the line number") || !send(std::to_string(to) + "\r") ||
        !until("Message to") || !send(text + "\r"))
      return false;
    const auto end = Clock::now() + std::chrono::milliseconds(kStepTimeoutMs);
    for (;;) {
      const size_t ok = seen().find("Message sent", mark_), no = seen().find("Aborted.", mark_);
      if (ok != std::string::npos || no != std::string::npos) {
        sent = ok < no;
        mark_ = std::min(ok, no) + 1;
        return until("Alpha");
      }
      if (Clock::now() > end || !pump()) return false;
    }
  }
  // A look at the messages waiting, without sending any.
  bool look() {
    return send("\x13") && until("enter the line number") && send("\r") && until("Alpha");
  }
  void close_line() { line_.hang_up(); }
  int wait() { return line_.door->wait(kStepTimeoutMs); }

  const std::string& everything() const { return all_; }

 private:
  // What this run of the door has sent.
  const std::string& seen() const { return line_.received; }

  const RaTree& tree_;
  int node_;
  support::DoorLine line_;
  std::string all_;
  size_t mark_ = 0, answered_ = 0;
};

TEST(EightNodes, MessagesAndLogLinesUnderConcurrency) {
  // The standard call's tree, its menu of one entry; each node's line is its own.
  support::DoorCall bbs;
  RaTree& tree = bbs.tree;
  std::vector<support::UseronEntry> useron;
  for (int k = 1; k <= kNodes; ++k) useron.push_back({caller(k), static_cast<uint8_t>(k)});
  tree.useron(useron);
  bbs.entries = {{"A", 7, "chose A"}};
  bbs.menu.slots = {{'A', 10, 5, "Alpha"}};
  auto exitinfo = [](int k) {
    support::ExitInfoImage e;
    e.user_name(caller(k)).baud(38400).attribute(8).time_limit(45).screen_length(24);
    e.menu_stack(1, "MAIN").menu_pointer(1);
    return e;
  };
  tree.exitinfo() = exitinfo(1);
  for (int k = 2; k <= kNodes; ++k) {
    tree.file("NODE" + std::to_string(k) + "/EXITINFO.BBS", exitinfo(k).bytes);
    tree.file("NODE" + std::to_string(k) + "/DORINFO1.DEF", "A\r\nB\r\nC\r\nCOM1\r\n");
  }
  bbs.write_tree();
  const std::string useron_before = RaTree::read(tree.ra_dir() + "USERON.BBS");

  struct Outcome {
    std::vector<std::string> sent;  // the messages the door reported sent
    std::string failed;             // the step that did not finish, if any
    std::string shown;              // everything the caller saw
  };
  std::vector<Outcome> outcomes(kNodes + 1);
  std::vector<std::thread> callers;
  for (int k = 1; k <= kNodes; ++k) {
    callers.emplace_back([&, k] {
      Outcome& out = outcomes[k];
      NodeCall call(tree, k);
      for (int run = 0; run < kRuns && out.failed.empty(); ++run) {
        if (!call.start() || !call.until("Alpha")) {
          out.failed = "start of run " + std::to_string(run);
          break;
        }
        for (int i = 0; i < kMessagesPerRun; ++i) {
          const int to = 1 + (k + i) % kNodes;  // round the others
          const std::string text =
              "m" + std::to_string(k) + "-" + std::to_string(run) + "-" + std::to_string(i);
          bool sent = false;
          if (!call.message(to, text, sent)) {
            out.failed = "message " + text;
            break;
          }
          if (sent) out.sent.push_back(text + ">" + std::to_string(to));
        }
        if (run + 1 < kRuns) {
          call.close_line();  // the caller hangs up
        } else {
          // Time for the others' last messages, then one more look and the choice.
          std::this_thread::sleep_for(std::chrono::milliseconds(1500));
          if (!call.look() || !call.send("a")) out.failed = "the last look";
        }
        if (call.wait() != 0 && out.failed.empty())
          out.failed = "end of run " + std::to_string(run);
      }
      out.shown = call.everything();
    });
  }
  for (auto& t : callers) t.join();

  // Every message reported sent arrived exactly once: shown to its
  // recipient, or still waiting in its file.
  std::map<std::string, int> arrived;  // "text>node" -> times
  const std::regex shown_message("\"(m[0-9]+-[0-9]+-[0-9]+)\"");
  for (int k = 1; k <= kNodes; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(outcomes[k].failed, "");
    const std::string& s = outcomes[k].shown;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), shown_message);
         it != std::sregex_iterator(); ++it)
      ++arrived[(*it)[1].str() + ">" + std::to_string(k)];
    const std::string left = tree.ra_dir() + "Node" + std::to_string(k) + ".RA";
    if (fs::exists(left)) {
      const std::string rest = RaTree::read(left);
      for (auto it = std::sregex_iterator(rest.begin(), rest.end(), shown_message);
           it != std::sregex_iterator(); ++it)
        ++arrived[(*it)[1].str() + ">" + std::to_string(k)];
    }
  }
  size_t sent_count = 0;
  for (int k = 1; k <= kNodes; ++k) {
    for (const std::string& m : outcomes[k].sent) {
      ++sent_count;
      EXPECT_EQ(arrived[m], 1) << m;
      arrived.erase(m);
    }
  }
  EXPECT_EQ(sent_count, size_t{kNodes * kRuns * kMessagesPerRun});
  for (const auto& [m, n] : arrived) ADD_FAILURE() << m << " arrived " << n << " times, never sent";

  // Every log line whole, in RA's form; one "Carrier lost." for each hang-up.
  const std::string log = RaTree::read(tree.ra_dir() + "RA.LOG");
  const std::regex line("> [0-9]{2}-[A-Za-z]{3} [0-9]{2}:[0-9]{2}:[0-9]{2} RA0[1-8] [^\r\n]+");
  size_t lines = 0, lost = 0;
  for (size_t at = 0; at < log.size();) {
    const size_t end = log.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "a line without its end: " << log.substr(at);
    const std::string text = log.substr(at, end - at);
    EXPECT_TRUE(std::regex_match(text, line)) << text;
    lost += text.find("Carrier lost.") != std::string::npos;
    ++lines;
    at = end + 2;
  }
  EXPECT_GE(lines, size_t{kNodes * (kRuns - 1)});
  EXPECT_EQ(lost, size_t{kNodes * (kRuns - 1)});

  EXPECT_EQ(RaTree::read(tree.ra_dir() + "USERON.BBS"), useron_before);
  for (int k = 1; k <= kNodes; ++k) {
    SCOPED_TRACE(k);
    char name[16];
    std::snprintf(name, sizeof name, "TTMP%02d.MNU", k);
    EXPECT_EQ(RaTree::read(tree.menu_dir() + name).size(), 3 * 464u);
    EXPECT_FALSE(fs::exists(tree.ra_dir() + "UserDoes." + std::to_string(k)));
  }
  for (const auto& e : fs::directory_iterator(tree.menu_dir()))
    EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
}

}  // namespace FILE_LOCAL
}  // namespace

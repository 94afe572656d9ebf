#pragma once
// The demo BBS served on a free loopback port by the built tavisel-setup, as a
// sysop runs it: its output (the server's log) on a pipe, calls as plain
// sockets. Header only: it needs the setup tool, which the test support does
// not link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "demo.h"
#include "support/door_call.h"
#include "support/process.h"
#include "support/temp_dir.h"

#if defined(TAVISEL_SETUP_BINARY)

namespace support {

struct ServedDemo {
  // The tree is written, the server started and its first lines read.
  // from_tree: served as "play ." from the tree's own directory.
  explicit ServedDemo(const std::vector<std::string>& extra = {}, bool from_tree = false) {
    EXPECT_TRUE(setup::write_demo_tree(root).ok());
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    ProcessOptions o;
    o.argv = {TAVISEL_SETUP_BINARY, "play", from_tree ? "." : root, "--serve", "0", "--door",
              TAVISEL_BINARY};
    if (from_tree) o.cwd = root;
    for (const auto& e : extra) o.argv.push_back(e);
    o.env = {{"PATH", "/usr/bin:/bin"}};
    o.fds = {{1, out[1]}};
    server = std::make_unique<Process>(o);
    close(out[1]);
    EXPECT_TRUE(read_until(out[0], log, "Ctrl-C stops.\n", 10000)) << log;
    size_t at = log.find("127.0.0.1:");
    if (at != std::string::npos) port = std::atoi(log.c_str() + at + 10);
  }
  ~ServedDemo() {
    server->signal(SIGINT);
    server->wait(10000);
    close(out[0]);
  }
  ServedDemo(const ServedDemo&) = delete;
  ServedDemo& operator=(const ServedDemo&) = delete;

  // A new call: a socket connected to the server, kept from the test's other
  // programs (their copy would hold the call when the test hangs up).
  int call() const {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  }

  // A call that has come to the door's first screen (MAIN): its socket, and
  // what it received in screen; -1 after a failure when it did not get there.
  int call_into_main(std::string& screen) const {
    if (port <= 0) {
      ADD_FAILURE() << "the demo is not served:\n" << log;
      return -1;
    }
    const int fd = call();
    if (!read_until(fd, screen, "Goodbye, log off", 15000)) {
      ADD_FAILURE() << "the call never showed MAIN (" << screen.size() << " bytes came)";
      close(fd);
      return -1;
    }
    return fd;
  }

  TempDir tmp;
  std::string root = tmp.path().string() + "/";
  int out[2] = {-1, -1};
  std::unique_ptr<Process> server;
  std::string log;
  int port = 0;
};

}  // namespace support

#endif

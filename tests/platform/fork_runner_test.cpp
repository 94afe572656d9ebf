#include "platform/linux/fork_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

namespace {
namespace FILE_LOCAL {

using platform::ProcessSpec;

ProcessSpec child(std::vector<std::string> argv, int in = -1, std::string cwd = "") {
  ProcessSpec s;
  s.argv = std::move(argv);
  s.stdin_fd = in;
  s.cwd = std::move(cwd);
  return s;
}

std::string read_pipe(int fd) {
  std::string got;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
  return got;
}

// Runs child with its standard output caught; returns the status, sets output.
int run_caught(ProcessSpec child, std::string& output) {
  int out[2];
  EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  child.stdout_fd = out[1];
  int status = platform::ForkRunner().run(child);
  ::close(out[1]);
  output = read_pipe(out[0]);
  ::close(out[0]);
  return status;
}

TEST(ForkRunner, ExitStatusesAndPrograms) {
  platform::ForkRunner runner;
  EXPECT_EQ(runner.run(child({"/bin/true"})), 0);
  EXPECT_EQ(runner.run(child({"false"})), 1);  // found on the PATH
  EXPECT_EQ(runner.run(child({"sh", "-c", "exit 7"})), 7);
  EXPECT_EQ(runner.run(child({"sh", "-c", "kill -TERM $$"})), 128 + 15);
  EXPECT_EQ(runner.run(child({"/no/such/program"})), -1);
  EXPECT_EQ(runner.run(child({"no-such-program-anywhere"})), -1);
  EXPECT_EQ(runner.run(ProcessSpec{}), -1);
  EXPECT_EQ(runner.run(child({"/bin/true"}, -1, "/no/such/directory")), -1);
}

TEST(ForkRunner, ArgumentsReachTheProgramUntouchedByAnyShell) {
  std::string output;
  EXPECT_EQ(run_caught(child({"echo", "a  b; rm -rf /nope", "$HOME", "*"}), output), 0);
  EXPECT_EQ(output, "a  b; rm -rf /nope $HOME *\n");
}

TEST(ForkRunner, GivenDescriptorsAndDirectory) {
  int in[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::write(in[1], "typed\n", 6), 6);
  ::close(in[1]);
  std::string output;
  EXPECT_EQ(run_caught(child({"cat"}, in[0]), output), 0);
  ::close(in[0]);
  EXPECT_EQ(output, "typed\n");

  auto dir = std::filesystem::canonical(std::filesystem::temp_directory_path());
  EXPECT_EQ(run_caught(child({"pwd"}, -1, dir.string()), output), 0);
  EXPECT_EQ(output, dir.string() + "\n");
}

// Output and error output on one descriptor, as a shell on the sysop's
// console has them.
TEST(ForkRunner, ErrorOutputToo) {
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  ProcessSpec s = child({"sh", "-c", "echo to-out; echo to-err >&2"});
  s.stdout_fd = s.stderr_fd = out[1];
  EXPECT_EQ(platform::ForkRunner().run(s), 0);
  ::close(out[1]);
  EXPECT_EQ(read_pipe(out[0]), "to-out\nto-err\n");
  ::close(out[0]);
}

}  // namespace FILE_LOCAL
}  // namespace

namespace {
namespace FILE_LOCAL {

// A started child runs while the door watches; it leads a process group of
// its own, which is stopped as a whole, and its end wakes a poll on end_fd.
TEST(ForkRunner, AStartedChildLeadsItsOwnGroupAndCanBeStopped) {
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  ProcessSpec job = child({"sh", "-c", "echo $$; sleep 30 & wait"});
  job.stdout_fd = out[1];
  auto started = platform::ForkRunner().start(job);
  ::close(out[1]);
  ASSERT_TRUE(started);
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  const pid_t pid = std::stoi(line);
  EXPECT_EQ(getpgid(pid), pid);
  EXPECT_NE(getpgid(pid), getpgrp());
  EXPECT_FALSE(started->poll());
  ASSERT_GE(started->end_fd(), 0);
  started->stop(platform::ChildProcess::Stop::hang_up);
  pollfd p{started->end_fd(), POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 5000), 1);
  EXPECT_EQ(started->poll(), 128 + SIGHUP);
  // The sleeping grandchild was in the group: the pipe's last writer is gone.
  EXPECT_EQ(::poll(&(p = {out[0], POLLIN, 0}), 1, 5000), 1);
  EXPECT_EQ(::read(out[0], &c, 1), 0);
  ::close(out[0]);
}

// Standard input and output from /dev/null when asked: the caller's line on
// 0 and 1 does not reach the child.
TEST(ForkRunner, InputAndOutputCanBeWithheld) {
  ProcessSpec job =
      child({"sh", "-c", "[ /proc/self/fd/0 -ef /dev/null ] && [ /proc/self/fd/1 -ef /dev/null ]"});
  std::string output;
  EXPECT_EQ(run_caught(job, output), 1);  // output given: it is the pipe
  job.null_input_output = true;
  EXPECT_EQ(platform::ForkRunner().run(job), 0);
}

}  // namespace FILE_LOCAL
}  // namespace

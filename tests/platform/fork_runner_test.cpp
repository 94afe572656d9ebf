#include "platform/linux/fork_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

using platform::ProcessSpec;

namespace {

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

}  // namespace

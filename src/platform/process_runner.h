#pragma once
#include <string>
#include <vector>

namespace platform {

struct ProcessSpec {
  std::vector<std::string> argv;   // argv[0] is the program; never run through a shell
  int stdin_fd = -1;               // -1: inherit
  int stdout_fd = -1;
  int stderr_fd = -1;
  std::string cwd;                 // empty: the current directory
};

// Runs child programs and waits for them.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Exit status of the child, or -1 when it could not be started.
  virtual int run(const ProcessSpec& child) = 0;
};

}  // namespace platform

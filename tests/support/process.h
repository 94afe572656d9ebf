#pragma once
// Runs a built program as a BBS would: its own environment, directory and
// descriptors, a bounded wait for its end.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace support {

struct ProcessOptions {
  std::vector<std::string> argv;           // argv[0]: path of the program
  std::map<std::string, std::string> env;  // the whole environment of the child
  std::string cwd;
  std::map<int, int> fds;  // child descriptor -> parent descriptor
  bool null_stdio = true;  // 0, 1, 2 from /dev/null unless in fds
};

class Process {
 public:
  explicit Process(const ProcessOptions& options);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  // Exit code, 128 + signal for a signal, or -1 when it did not end in time
  // (it is then killed).
  int wait(int timeout_ms = 20000);
  void signal(int sig);

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  bool reaped_ = false;
};

// Runs to the end; stdout and stderr captured.
struct RunResult {
  int exit_code = -1;
  std::string out, err;
};
RunResult run_process(ProcessOptions options, const std::string& input = {},
                      int timeout_ms = 20000);

}  // namespace support

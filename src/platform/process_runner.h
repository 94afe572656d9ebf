#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ProcessSpec {
  std::vector<std::string> argv;  // argv[0] is the program; never run through a shell
  int stdin_fd = -1;              // -1: inherit
  int stdout_fd = -1;
  int stderr_fd = -1;
  bool null_input_output = false;  // descriptors 0 and 1 not given above come from /dev/null
  std::string cwd;                 // empty: the current directory
  // A terminal of its own: 0, 1 and 2 a new pseudo-terminal of this size,
  // its controlling terminal in a session of its own; the master end is the
  // ChildProcess's terminal_fd. The descriptors above are not used then.
  bool own_terminal = false;
  int terminal_rows = 24, terminal_columns = 80;
};

// A child program that runs while the door goes on watching the call.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  // The exit status (128 + the signal when a signal ended it) once the child
  // has ended; nullopt while it runs. Never blocks.
  virtual std::optional<int> poll() = 0;
  // A descriptor that turns readable when the child ends; -1 when there is
  // none and the waiting side must look again now and then.
  virtual int end_fd() const { return -1; }
  // The master end of the child's own terminal (non-blocking, closed with
  // this object); -1 when it has none.
  virtual int terminal_fd() const { return -1; }
  // Asks the child's whole process group to end: a hang-up, a termination
  // request, or a kill that cannot be refused.
  enum class Stop { hang_up, terminate, kill };
  virtual void stop(Stop how) { (void)how; }
  // True while a descendant that left the child's group still runs, after
  // the child itself may have ended.
  virtual bool others_left() { return false; }
};

// Runs child programs and waits for them.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Exit status of the child, or -1 when it could not be started.
  virtual int run(const ProcessSpec& child) = 0;
  // Starts the child in a process group of its own and returns while it
  // runs; nullptr when it could not be started. By default the run is
  // done at once and the child handed back already ended.
  virtual std::unique_ptr<ChildProcess> start(const ProcessSpec& child);
};

}  // namespace platform

#pragma once
// Child programs by fork and exec of an argument vector, never through a shell.
#include <memory>

#include "platform/process_runner.h"

namespace platform {

class ForkRunner : public ProcessRunner {
 public:
  // The child's exit status (128 + the signal when a signal ended it), or -1
  // when it could not be started (no program, no directory, no process).
  int run(const ProcessSpec& child) override;
  // The child leads a process group of its own (so that the whole group can
  // be ended), is told of the door's death by SIGHUP, and when its input is
  // the door's controlling terminal it is that terminal's foreground group
  // until it ends. A guard process beside it hangs the whole group up should
  // the door be killed outright; the door becomes a child subreaper, so that
  // a stop reaches every descendant, also one that left the group.
  std::unique_ptr<ChildProcess> start(const ProcessSpec& child) override;
};

std::unique_ptr<ProcessRunner> make_fork_runner();

}  // namespace platform

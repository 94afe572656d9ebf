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
};

std::unique_ptr<ProcessRunner> make_fork_runner();

}  // namespace platform

#pragma once
// A child-program runner for tests: records what it was asked to run and,
// while the "child" runs, calls a hook that can look at the door or play the
// child's part (change EXITINFO.BBS, let time pass).
#include <functional>
#include <vector>

#include "platform/process_runner.h"

namespace fakes {

class FakeRunner : public platform::ProcessRunner {
 public:
  int run(const platform::ProcessSpec& child) override;

  std::vector<platform::ProcessSpec> runs;
  std::function<void(const platform::ProcessSpec&)> during_run;
  int exit_status = 0;
};

}  // namespace fakes

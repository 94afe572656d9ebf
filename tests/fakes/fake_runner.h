#pragma once
// A child-program runner for tests: records what it was asked to run and,
// while the "child" runs, calls a hook that can look at the door or play the
// child's part (change EXITINFO.BBS, let time pass). A child can also be made
// to run on for a while of virtual time, to see how the door watches the call
// meanwhile and how it stops the child.
#include <functional>
#include <memory>
#include <vector>

#include "fakes/fake_clock.h"
#include "platform/process_runner.h"

namespace fakes {

class FakeRunner : public platform::ProcessRunner {
 public:
  using Stop = platform::ChildProcess::Stop;

  int run(const platform::ProcessSpec& child) override;
  // With a clock and runs_for_ms set, the child runs on after start returns.
  std::unique_ptr<platform::ChildProcess> start(const platform::ProcessSpec& child) override;

  std::vector<platform::ProcessSpec> runs;
  std::function<void(const platform::ProcessSpec&)> during_run;
  int exit_status = 0;

  FakeClock* clock = nullptr;
  uint64_t runs_for_ms = 0;
  // The stops the child ends on; the others it shrugs off.
  std::vector<Stop> ends_on = {Stop::hang_up, Stop::terminate, Stop::kill};
  // Every stop sent, with the virtual time it came at.
  std::vector<std::pair<Stop, uint64_t>> stops;
};

}  // namespace fakes

#include "fakes/fake_runner.h"

#include <algorithm>
#include <optional>

namespace fakes {
namespace {
namespace FILE_LOCAL {

class RunningChild : public platform::ChildProcess {
 public:
  RunningChild(FakeRunner& runner, uint64_t end_ms) : runner_(runner), end_ms_(end_ms) {}
  std::optional<int> poll() override {
    if (status_) return status_;
    if (runner_.clock->monotonic_ms() >= end_ms_) status_ = runner_.exit_status;
    return status_;
  }
  void stop(Stop how) override {
    runner_.stops.emplace_back(how, runner_.clock->monotonic_ms());
    const auto& ends = runner_.ends_on;
    if (!status_ && std::find(ends.begin(), ends.end(), how) != ends.end())
      status_ = 128 + (how == Stop::hang_up ? 1 : how == Stop::terminate ? 15 : 9);
  }

 private:
  FakeRunner& runner_;
  uint64_t end_ms_;
  std::optional<int> status_;
};

}  // namespace FILE_LOCAL
}  // namespace

int FakeRunner::run(const platform::ProcessSpec& child) {
  runs.push_back(child);
  if (during_run) during_run(child);
  return exit_status;
}

std::unique_ptr<platform::ChildProcess> FakeRunner::start(const platform::ProcessSpec& child) {
  if (!clock || runs_for_ms == 0) return ProcessRunner::start(child);
  runs.push_back(child);
  return std::make_unique<FILE_LOCAL::RunningChild>(*this, clock->monotonic_ms() + runs_for_ms);
}

}  // namespace fakes

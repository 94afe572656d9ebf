#include "fakes/fake_runner.h"

namespace fakes {

int FakeRunner::run(const platform::ProcessSpec& child) {
  runs.push_back(child);
  if (during_run) during_run(child);
  return exit_status;
}

}  // namespace fakes

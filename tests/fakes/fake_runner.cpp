#include "fakes/fake_runner.h"

namespace fakes {

int FakeRunner::run(const platform::ProcessSpec& spec) {
  runs.push_back(spec);
  if (during_run) during_run(spec);
  return exit_status;
}

}  // namespace fakes

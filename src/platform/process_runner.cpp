#include "platform/process_runner.h"

namespace platform {
namespace {
namespace FILE_LOCAL {

// A run that was over before start() returned.
class EndedChild : public ChildProcess {
 public:
  explicit EndedChild(int status) : status_(status) {}
  std::optional<int> poll() override { return status_; }

 private:
  int status_;
};

}  // namespace FILE_LOCAL
}  // namespace

std::unique_ptr<ChildProcess> ProcessRunner::start(const ProcessSpec& child) {
  const int status = run(child);
  if (status < 0) return nullptr;
  return std::make_unique<FILE_LOCAL::EndedChild>(status);
}

}  // namespace platform

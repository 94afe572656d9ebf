#include "platform/linux/poll_waiter.h"

#include <algorithm>
#include <memory>

#include "platform/linux/fd_util.h"
#include "platform/linux/signals.h"
#include "platform/local_keyboard.h"
#include "platform/serial_link.h"

namespace platform {
namespace {
namespace FILE_LOCAL {

// While output waits on a line that names no descriptor to ask, wake this
// often to push more.
constexpr int kOutputRetryMs = 20;

int earlier(int timeout_ms, int due_ms) {
  if (due_ms < 0) return timeout_ms;
  return timeout_ms < 0 ? due_ms : std::min(timeout_ms, due_ms);
}

}  // namespace FILE_LOCAL
}  // namespace

void PollWaiter::wait(int timeout_ms) {
  fds_.clear();
  int out_slot = -1;  // the entry that asks for room on the line, if any
  if (link_) {
    link_->refresh_status();
    link_->flush();
    bool had_carrier = link_carrier_;
    link_carrier_ = link_->carrier();
    // Looking at the carrier reads what has come; that, or the hang-up just
    // seen, is what the caller waits for.
    if ((had_carrier && !link_carrier_) || link_->byte_waiting()) return;
    // A lost line reports its hang-up for ever; there is nothing more to wait for.
    int in_fd = link_->poll_fd();
    // The look for input may itself have read the close: the line is lost
    // since its carrier was seen, and nothing is left to wake this wait.
    if (in_fd < 0 && link_carrier_ && !link_->carrier()) {
      link_carrier_ = false;
      return;
    }
    if (in_fd >= 0 && link_carrier_) fds_.push_back({in_fd, POLLIN, 0});
    if (!link_->output_empty() && link_carrier_) {
      int out_fd = link_->write_fd();
      if (out_fd < 0) {
        timeout_ms = FILE_LOCAL::earlier(timeout_ms, FILE_LOCAL::kOutputRetryMs);
      } else if (out_fd == in_fd) {
        fds_.back().events |= POLLOUT;
        out_slot = static_cast<int>(fds_.size()) - 1;
      } else {
        fds_.push_back({out_fd, POLLOUT, 0});
        out_slot = static_cast<int>(fds_.size()) - 1;
      }
    }
  }
  if (keyboard_) {
    waits_.clear();
    timeout_ms = FILE_LOCAL::earlier(timeout_ms, keyboard_->wait_fds(waits_));
    for (const WaitFd& w : waits_) {
      short events = static_cast<short>((w.in ? POLLIN : 0) | (w.out ? POLLOUT : 0));
      if (w.fd >= 0 && events) fds_.push_back({w.fd, events, 0});
    }
  }
  if (child_end_fd_ >= 0) fds_.push_back({child_end_fd_, POLLIN, 0});
  // Only the hang-up is asked for: the child's input must not wake every wait.
  if (hangup_fd_ >= 0) fds_.push_back({hangup_fd_, POLLRDHUP, 0});
  int wake = signal_wake_fd();
  if (wake >= 0) fds_.push_back({wake, POLLIN, 0});
  const uint64_t deadline = timeout_ms < 0 ? 0 : fdutil::monotonic_ms() + timeout_ms;
  for (;;) {
    int n = ::poll(fds_.data(), static_cast<nfds_t>(fds_.size()), timeout_ms < 0 ? -1 : timeout_ms);
    if (n > 0 && wake >= 0 && (fds_.back().revents & POLLIN)) drain_signal_wake();
    if (n <= 0 || out_slot < 0 || !only_room_came(out_slot)) break;
    // The line took what was sent: push more, and wait on unless it has all gone
    // (a caller waiting for its output to drain looks then).
    link_->flush();
    if (link_->output_empty() || link_->write_fd() < 0) break;
    if (timeout_ms >= 0) {
      uint64_t now = fdutil::monotonic_ms();
      if (now >= deadline) break;
      timeout_ms = static_cast<int>(deadline - now);
    }
  }
  if (link_) link_->refresh_status();
}

// Nothing but room for output on the line woke the poll.
bool PollWaiter::only_room_came(int out_slot) const {
  for (size_t i = 0; i < fds_.size(); ++i) {
    short seen = fds_[i].revents;
    if (static_cast<int>(i) == out_slot) seen &= static_cast<short>(~POLLOUT);
    if (seen) return false;
  }
  return fds_[static_cast<size_t>(out_slot)].revents & POLLOUT;
}

std::unique_ptr<Waiter> make_poll_waiter() { return std::make_unique<PollWaiter>(); }

}  // namespace platform

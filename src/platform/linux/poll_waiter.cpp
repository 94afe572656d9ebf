#include "platform/linux/poll_waiter.h"

#include <algorithm>
#include <memory>

#include "platform/linux/signals.h"
#include "platform/local_keyboard.h"
#include "platform/serial_link.h"

namespace platform {
namespace {

// While output is still waiting for the line, wake this often to push more.
constexpr int kOutputRetryMs = 20;

int earlier(int timeout_ms, int due_ms) {
  if (due_ms < 0) return timeout_ms;
  return timeout_ms < 0 ? due_ms : std::min(timeout_ms, due_ms);
}

}  // namespace

void PollWaiter::wait(int timeout_ms) {
  fds_.clear();
  if (link_) {
    link_->refresh_status();
    link_->flush();
    if (!link_->output_empty()) timeout_ms = earlier(timeout_ms, kOutputRetryMs);
    bool had_carrier = link_carrier_;
    link_carrier_ = link_->carrier();
    // Looking at the carrier reads what has come; that, or the hang-up just
    // seen, is what the caller waits for.
    if ((had_carrier && !link_carrier_) || link_->byte_waiting()) return;
    // A lost line reports its hang-up for ever; there is nothing more to wait for.
    if (int fd = link_->poll_fd(); fd >= 0 && link_carrier_) fds_.push_back({fd, POLLIN, 0});
  }
  if (keyboard_) {
    waits_.clear();
    timeout_ms = earlier(timeout_ms, keyboard_->wait_fds(waits_));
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
  int n = ::poll(fds_.data(), static_cast<nfds_t>(fds_.size()), timeout_ms < 0 ? -1 : timeout_ms);
  if (n > 0 && wake >= 0 && (fds_.back().revents & POLLIN)) drain_signal_wake();
  if (link_) link_->refresh_status();
}

std::unique_ptr<Waiter> make_poll_waiter() { return std::make_unique<PollWaiter>(); }

}  // namespace platform

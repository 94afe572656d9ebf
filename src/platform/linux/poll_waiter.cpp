#include "platform/linux/poll_waiter.h"

#include <poll.h>

#include <algorithm>
#include <memory>

#include "platform/linux/signals.h"
#include "platform/local_keyboard.h"
#include "platform/serial_link.h"

namespace platform {
namespace {

// While output is still waiting for the line, wake this often to push more.
constexpr int kOutputRetryMs = 20;

}  // namespace

void PollWaiter::wait(int timeout_ms) {
  pollfd fds[3];
  int count = 0;
  if (link_) {
    link_->refresh_status();
    link_->flush();
    if (!link_->output_empty())
      timeout_ms = timeout_ms < 0 ? kOutputRetryMs : std::min(timeout_ms, kOutputRetryMs);
    bool had_carrier = link_carrier_;
    link_carrier_ = link_->carrier();
    // Looking at the carrier reads what has come; that, or the hang-up just
    // seen, is what the caller waits for.
    if ((had_carrier && !link_carrier_) || link_->byte_waiting()) return;
    // A lost line reports its hang-up for ever; there is nothing more to wait for.
    if (int fd = link_->poll_fd(); fd >= 0 && link_carrier_) fds[count++] = {fd, POLLIN, 0};
  }
  if (keyboard_) {
    if (int fd = keyboard_->poll_fd(); fd >= 0) fds[count++] = {fd, POLLIN, 0};
  }
  int wake = signal_wake_fd();
  if (wake >= 0) fds[count++] = {wake, POLLIN, 0};
  int n = ::poll(fds, static_cast<nfds_t>(count), timeout_ms < 0 ? -1 : timeout_ms);
  if (n > 0 && wake >= 0 && (fds[count - 1].revents & POLLIN)) drain_signal_wake();
  if (link_) link_->refresh_status();
}

std::unique_ptr<Waiter> make_poll_waiter() { return std::make_unique<PollWaiter>(); }

}  // namespace platform

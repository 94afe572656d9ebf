#pragma once
// Small descriptor helpers shared by the Linux devices.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::fdutil {

// Milliseconds on the monotonic clock.
uint64_t monotonic_ms();

// poll() on one descriptor, retried on EINTR while time is left; revents, 0 on
// time-out, -1 on error. timeout_ms < 0 waits without limit.
int poll_one(int fd, short events, int timeout_ms);

// Writes all of data to a blocking descriptor, retrying short counts and EINTR.
bool write_all(int fd, std::string_view data);

// Reopens a pipe or character device behind fd as a new open file description
// with O_NONBLOCK, so that non-blocking I/O does not change the flags of a
// descriptor the parent shares. -1 when that is not possible.
int reopen_nonblocking(int fd, bool for_writing);

}  // namespace platform::fdutil

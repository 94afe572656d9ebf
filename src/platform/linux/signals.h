#pragma once
// The process's signals: SIGHUP, SIGTERM and SIGINT are noted for the key poll
// to end the call with, and wake any wait; SIGWINCH only wakes it, so that the
// sysop's view is drawn at its new size; SIGPIPE is ignored so that a write to
// a dropped line fails instead of killing the door.

namespace platform {

// Installs the handlers and the wake-up pipe; true when done. Calling it again
// does nothing.
bool install_signal_handlers();

// A hang-up signal has come and has not been taken yet.
bool hangup_signal_pending();
// The number of the signal that came (the last one), 0 when none; clears it.
int take_hangup_signal();

// Read end of the pipe a signal writes to, for poll(); -1 before install.
int signal_wake_fd();
// Empties that pipe after a wake-up.
void drain_signal_wake();

}  // namespace platform

#pragma once
// play's stop request: Ctrl-C, SIGTERM and SIGHUP stop the server and end a
// call; play passes them on to the door as a hang-up.

namespace setup {

// Catches the stop signals from now on and ignores SIGPIPE. Waits and polls
// are not restarted after one, so they return at once.
void catch_stop_signals();
// Whether a stop signal has come.
bool stop_requested();

}  // namespace setup

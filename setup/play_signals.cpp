#include "play_signals.h"

#include <signal.h>

#include <initializer_list>

namespace setup {
namespace {
namespace FILE_LOCAL {

volatile sig_atomic_t stop_flag = 0;
void on_stop_signal(int) { stop_flag = 1; }

}  // namespace FILE_LOCAL
}  // namespace

void catch_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = FILE_LOCAL::on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a wait or poll returns at once
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool stop_requested() { return FILE_LOCAL::stop_flag != 0; }

}  // namespace setup

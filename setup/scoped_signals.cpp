#include "scoped_signals.h"

namespace setup {

void ScopedSignals::set(int signal, Handler handler) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  struct sigaction old {};
  if (sigaction(signal, &sa, &old) == 0) saved_.emplace_back(signal, old);
}

void ScopedSignals::restore() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
    sigaction(it->first, &it->second, nullptr);
  saved_.clear();
}

}  // namespace setup

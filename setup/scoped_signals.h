#pragma once
// Signal handlers for as long as a part of the tool runs (the node board, a
// console's relay): the process's own come back at its end.
#include <signal.h>

#include <utility>
#include <vector>

namespace setup {

class ScopedSignals {
 public:
  using Handler = void (*)(int);
  ScopedSignals() = default;
  ~ScopedSignals() { restore(); }
  ScopedSignals(const ScopedSignals&) = delete;
  ScopedSignals& operator=(const ScopedSignals&) = delete;

  // The signal to handler (SIG_IGN too) until restore; what it interrupts is
  // not restarted, so a wait or a poll returns at once.
  void set(int signal, Handler handler);
  // The handlers that were there before, last set first back.
  void restore();

 private:
  std::vector<std::pair<int, struct sigaction>> saved_;
};

}  // namespace setup

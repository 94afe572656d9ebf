#pragma once
// A sysop's monitor for tests that keeps what it was shown at every render,
// with the virtual time: the frames of an animation, one by one.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "platform/console_view.h"
#include "platform/text_screen.h"

namespace fakes {

class RecordingView : public platform::ConsoleView {
 public:
  struct Shot {
    uint64_t at_ms = 0;
    platform::TextScreen screen;
  };

  explicit RecordingView(FakeClock& clock) : clock_(clock) {}
  void render(const platform::TextScreen& screen) override;
  void suspend() override {}
  void resume() override {}

  int rows() const override { return terminal_rows; }
  int terminal_rows = 0;  // the size the view reports; 0 unknown

  // Only renders that changed the screen are kept.
  std::vector<Shot> shots;
  // Called at every render, for tests that look at something beside the screen.
  std::function<void(uint64_t at_ms)> on_render;

 private:
  FakeClock& clock_;
};

}  // namespace fakes

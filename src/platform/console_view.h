#pragma once

namespace platform {

class TextScreen;

// The sysop's monitor: shows the local TextScreen.
class ConsoleView {
 public:
  virtual ~ConsoleView() = default;
  // Brings the view up to date with the screen.
  virtual void render(const TextScreen& screen) = 0;
  // Hands the terminal back (child program, end of run), and takes it again.
  virtual void suspend() = 0;
  virtual void resume() = 0;
};

}  // namespace platform

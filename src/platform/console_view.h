#pragma once
#include <string_view>

namespace platform {

class TextScreen;

// A sysop's terminal of this many rows shows the caller's 25 and the status
// line below them.
inline constexpr int kViewRowsWithStatus = 27;

// The sysop's monitor: shows the local TextScreen.
class ConsoleView {
 public:
  virtual ~ConsoleView() = default;
  // Brings the view up to date with the screen.
  virtual void render(const TextScreen& screen) = 0;
  // Hands the terminal back (child program, end of run), and takes it again.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // The rows of the sysop's terminal; 0 when not known.
  virtual int rows() const { return 0; }
  // Takes a message the door wrote to the console (code page 437) to show
  // again once the view hands its terminal back; false when this view keeps
  // none, and the message goes to standard error at once instead.
  virtual bool keep_message(std::string_view text) {
    (void)text;
    return false;
  }
};

}  // namespace platform

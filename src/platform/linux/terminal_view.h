#pragma once
// The sysop's monitor on a host terminal: the local TextScreen drawn in the
// terminal's alternate screen, only what changed redrawn.
#include <memory>
#include <string>

#include "platform/console_view.h"
#include "platform/linux/screen_render.h"

namespace platform {

class TerminalView : public ConsoleView {
 public:
  // Draws on fd (a terminal; not closed here) and takes it over. The view
  // leaves the terminal's settings (termios) alone: the keyboard owns them.
  // true_colour: the terminal shows 24-bit colour, and so the palette's fades.
  explicit TerminalView(int fd, bool true_colour = false);
  ~TerminalView() override;

  void render(const TextScreen& screen) override;
  // Main screen back, colours reset, cursor shown; render() does nothing
  // until resume().
  void suspend() override;
  // Takes the terminal again; the next render draws everything.
  void resume() override;
  // Kept, and written to messages_fd as UTF-8 text once the main screen is
  // back, so that what the door said stays readable after the run.
  bool keep_message(std::string_view text) override;
  void set_messages_fd(int fd) { messages_fd_ = fd; }
  int rows() const override;
  // Most kept at once; older ones give way.
  static constexpr size_t kMessagesLimit = 16 * 1024;

 private:
  void take_over();
  void look_at_size();
  int fd_;
  bool active_ = false;
  bool true_colour_ = false;
  ShownScreen shown_;
  std::string out_;
  std::string messages_;
  int messages_fd_ = 2;
  bool size_noted_ = false;
};

// What the sysop is told once about a terminal smaller than 80x25.
std::string small_terminal_note(int columns, int rows);

// The terminal's 24-bit colour is taken from COLORTERM (truecolor or 24bit).
std::unique_ptr<ConsoleView> make_terminal_view(int fd);

// What taking the terminal over and handing it back send.
extern const char* const kViewTakeOver;
extern const char* const kViewHandBack;

}  // namespace platform

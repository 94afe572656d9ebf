#include "platform/linux/terminal_view.h"

#include <cstdlib>

#include "platform/cp437.h"
#include "platform/linux/fd_util.h"

namespace platform {

// Alternate screen on, default colours, cleared, cursor shown.
const char* const kViewTakeOver = "\x1b[?1049h\x1b[0m\x1b[2J\x1b[?25h";
// Default colours, cursor shown, main screen (and its cursor) back.
const char* const kViewHandBack = "\x1b[0m\x1b[?25h\x1b[?1049l";

TerminalView::TerminalView(int fd, bool true_colour) : fd_(fd), true_colour_(true_colour) {
  take_over();
}

TerminalView::~TerminalView() { suspend(); }

void TerminalView::take_over() {
  shown_ = ShownScreen{};
  shown_.true_colour = true_colour_;
  active_ = fdutil::write_all(fd_, kViewTakeOver);
}

void TerminalView::render(const TextScreen& screen) {
  if (!active_) return;
  out_.clear();
  render_update(shown_, screen, out_);
  if (!out_.empty() && !fdutil::write_all(fd_, out_)) shown_.valid = false;
}

void TerminalView::suspend() {
  if (!active_) return;
  fdutil::write_all(fd_, kViewHandBack);
  active_ = false;
  if (!messages_.empty() && messages_fd_ >= 0)
    fdutil::write_all(messages_fd_, cp437_to_utf8(messages_, Cp437Controls::keep));
  messages_.clear();
}

bool TerminalView::keep_message(std::string_view text) {
  messages_ += text;
  if (messages_.size() > kMessagesLimit) messages_.erase(0, messages_.size() - kMessagesLimit);
  return true;
}

void TerminalView::resume() {
  if (!active_) take_over();
}

std::unique_ptr<ConsoleView> make_terminal_view(int fd) {
  const char* colorterm = std::getenv("COLORTERM");
  const std::string kind = colorterm ? colorterm : "";
  return std::make_unique<TerminalView>(fd, kind == "truecolor" || kind == "24bit");
}

}  // namespace platform

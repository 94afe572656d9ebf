#include "platform/linux/terminal_view.h"

#include <sys/ioctl.h>

#include <algorithm>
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

// A terminal too small for the picture shows the status line at its bottom and
// the rows around the cursor above; the sysop is told once what is missing.
void TerminalView::look_at_size() {
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  const int rows = std::min<int>(ws.ws_row, kViewRowsWithStatus);
  const int columns = std::min<int>(ws.ws_col, TextScreen::kColumns);
  if (rows == shown_.term_rows && columns == shown_.term_columns) return;
  shown_.term_rows = rows;
  shown_.term_columns = columns;
  shown_.valid = false;
  out_ += "\x1b[0m\x1b[2J";  // what the old size left behind goes
  if (size_noted_ || (rows >= TextScreen::kRows && columns >= TextScreen::kColumns)) return;
  size_noted_ = true;
  std::string note = small_terminal_note(columns, rows);
  out_ += "\x1b]2;" + note + "\x07";  // in the title, where it hides nothing
  keep_message(note + "\r\n");
}

int TerminalView::rows() const {
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_row;
}

void TerminalView::render(const TextScreen& screen) {
  if (!active_) return;
  out_.clear();
  look_at_size();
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

std::string small_terminal_note(int columns, int rows) {
  std::string note = "tavisel: this terminal is " + std::to_string(columns) + "x" +
                     std::to_string(rows) + ", smaller than the door's 80x25:";
  if (rows < TextScreen::kRows)
    note += " the status line is on its last rows, and of the caller's 25 rows the " +
            std::to_string(std::max(0, rows - TextScreen::kStatusRows)) +
            " around the cursor are shown above it (" + std::to_string(rows) +
            " while the status line is off)";
  if (columns < TextScreen::kColumns) {
    if (rows < TextScreen::kRows) note += ",";
    note += " of the 80 columns the " + std::to_string(columns) + " around the cursor are shown";
  }
  return note;
}

std::unique_ptr<ConsoleView> make_terminal_view(int fd) {
  const char* colorterm = std::getenv("COLORTERM");
  const std::string kind = colorterm ? colorterm : "";
  return std::make_unique<TerminalView>(fd, kind == "truecolor" || kind == "24bit");
}

}  // namespace platform

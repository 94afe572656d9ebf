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

// A terminal smaller than the screen shows the status line at its bottom and
// what fits above; the sysop is told once which rows and columns are missing.
void TerminalView::look_at_size() {
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  const int rows = std::min<int>(ws.ws_row, TextScreen::kRows);
  const int columns = std::min<int>(ws.ws_col, TextScreen::kColumns);
  if (rows == shown_.term_rows && columns == shown_.term_columns) return;
  shown_.term_rows = rows;
  shown_.term_columns = columns;
  shown_.valid = false;
  out_ += "\x1b[0m\x1b[2J";  // what the old size left behind goes
  if (size_noted_ || (rows == TextScreen::kRows && columns == TextScreen::kColumns)) return;
  size_noted_ = true;
  std::string note = small_terminal_note(columns, rows);
  out_ += "\x1b]2;" + note + "\x07";  // in the title, where it hides nothing
  keep_message(note + "\r\n");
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
  // "rows 23-23" reads oddly on the commonest terminal, 80x24.
  auto left_out = [](const char* one, const char* many, int first, int last) {
    return first == last ? std::string(one) + " " + std::to_string(last) + " is not shown"
                         : std::string(many) + " " + std::to_string(first) + "-" +
                               std::to_string(last) + " are not shown";
  };
  if (rows < TextScreen::kRows) {
    const int first = std::max(1, rows - 1);
    note +=
        " the status line is on its last rows, " +
        left_out("screen row", "screen rows", first, TextScreen::kRows - 2) + " (" +
        (rows + 1 == TextScreen::kRows ? "row 25" : "rows " + std::to_string(rows + 1) + "-25") +
        " while the status line is off)";
  }
  if (columns < TextScreen::kColumns) {
    if (rows < TextScreen::kRows) note += ",";
    note += " " + left_out("column", "columns", columns + 1, TextScreen::kColumns);
  }
  return note;
}

std::unique_ptr<ConsoleView> make_terminal_view(int fd) {
  const char* colorterm = std::getenv("COLORTERM");
  const std::string kind = colorterm ? colorterm : "";
  return std::make_unique<TerminalView>(fd, kind == "truecolor" || kind == "24bit");
}

}  // namespace platform

#include "tools/line_chat.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <string_view>

#include "bbs/call_watch.h"
#include "bbs/limits.h"
#include "bbs/status_line.h"
#include "door.h"
#include "platform/control_chars.h"
#include "term/idle_wait.h"
#include "term/keys.h"
#include "term/std_output.h"
#include "term/text_codes.h"
#include "term/utils.h"

namespace tools {
namespace {
namespace FILE_LOCAL {

constexpr std::string_view kSysopColour = "`a12:", kCallerColour = "`a3:";
// A chat line wraps when it holds this many characters.
constexpr size_t kWrapAt = 79;
constexpr size_t kLogNameLimit = 255;
constexpr std::string_view kMark = "\xFE ";

// The capture log: plain text, lines ending in CR LF.
struct CaptureLog {
  std::ofstream file;
  bool open = false;
};

struct LineChat {
  Door& door;
  bool full_screen_possible;
  std::string line;  // the current screen line, both parties' text
  // Characters of line that a closed log already has: a log opened again
  // gets only the rest.
  size_t logged = 0;
  bool last_local = true;
  CaptureLog log;
};

// A message on the local screen alone, on a line of its own.
void console_note(Door& door, std::string_view text) {
  if (door.screen.where_x() != 1) term::local_write(door, "\r\n");
  term::local_write(door, std::string(kMark) + std::string(text) + "\r\n");
}

// The upper status row holds one sysop message or prompt at a time; the
// sysop sees it also where a page chosen in the chat hid the rows.
void put_status_text(Door& door, std::string_view text) {
  bbs::uncover_status_rows(door);
  bbs::put_status_row(door, 24, text);
}

// A message for the sysop alone. On a remote call it goes on the view's
// status row (the chat shows the rows), so the sysop's chat keeps the
// caller's rows.
void sysop_note(Door& door, std::string_view text) {
  if (door.call.local_mode) return console_note(door, text);
  put_status_text(door, std::string(kMark) + std::string(text));
}

// The prompt and the end of the typed text that fits the row, with a cursor.
void echo_on_status_row(Door& door, std::string_view prompt, std::string_view typed) {
  const size_t room = platform::TextScreen::kColumns - 1 - std::min<size_t>(prompt.size(), 79);
  const std::string_view tail = typed.substr(typed.size() > room ? typed.size() - room : 0);
  put_status_text(door, std::string(prompt) + std::string(tail) + "_");
}

// A line typed at the sysop's keyboard alone; echo is given the line as it
// stands at the start and after each change, ended after the Enter.
std::string read_sysop_line(Door& door, size_t max_length,
                            const std::function<void(std::string_view)>& echo,
                            const std::function<void()>& ended = {}) {
  std::string line;
  platform::LocalKeyboard* kb = door.dev.keyboard.get();
  if (!kb) return line;
  echo(line);
  for (;;) {
    while (!kb->key_pressed()) {
      // The caller's keys wait, but a hang-up ends the call at once.
      bbs::check_carrier(door);
      term::idle_wait_for(door, bbs::kNothingDue, false, true);
    }
    const uint8_t k = kb->read_key();
    if (k == ctl::kNul) {
      kb->read_key();
    } else if (k == ctl::kEnter) {
      if (ended) ended();
      return line;
    } else if (k == ctl::kBackspace) {
      if (line.empty()) continue;
      line.pop_back();
      echo(line);
    } else if (k >= 32 && line.size() < max_length) {
      line.push_back(static_cast<char>(k));
      echo(line);
    }
  }
}

void close_log(CaptureLog& log) {
  log.file.close();
  log.open = false;
}

// One line into the log. A write that fails (a full disk) closes the log, and
// the sysop is told, rather than the rest of the chat going nowhere unnoticed.
void log_line(LineChat& c, std::string_view text) {
  if (!c.log.open) return;
  c.log.file.write(text.data(), static_cast<std::streamsize>(text.size()));
  c.log.file.write("\r\n", 2);
  c.log.file.flush();
  if (c.log.file) return;
  close_log(c.log);
  sysop_note(c.door, "Writing to the logfile failed; logfile closed.");
}

void log_header(LineChat& c) {
  Door& door = c.door;
  const std::string date = bbs::format_date(door, term::date_string(door), 4);
  log_line(c, "");
  log_line(c, std::string(kMark) + "Logfile opened at " + term::time_string(door, true, false) +
                  " on " + date);
  log_line(c, std::string(kMark) + "Chatting with user: " + door.record.user_name());
  log_line(c, std::string(kWrapAt, '\xC4'));
}

// The current line as the log takes it: what it has not had yet.
std::string line_to_log(const LineChat& c) {
  return c.line.substr(std::min(c.logged, c.line.size()));
}

// The line is done on the screen: the next one starts afresh.
void end_line(LineChat& c) {
  log_line(c, line_to_log(c));
  c.line.clear();
  c.logged = 0;
}

void close_capture(LineChat& c) {
  sysop_note(c.door, "Logfile closed.");
  log_line(c, line_to_log(c));
  c.logged = c.line.size();
  close_log(c.log);
}

// The name is a host path, used as typed: an existing file is appended to,
// else the file is created.
void open_capture(LineChat& c) {
  Door& door = c.door;
  const std::string prompt = std::string(kMark) + "Logfilename: ";
  std::string typed;
  if (door.call.local_mode) {
    if (door.screen.where_x() != 1) term::local_write(door, "\r\n");
    term::local_write(door, prompt);
    typed = read_console_line(door, kLogNameLimit);
  } else {
    typed = read_sysop_line(door, kLogNameLimit,
                            [&](std::string_view t) { echo_on_status_row(door, prompt, t); });
  }
  const std::string name = term::trim_blanks(typed);
  if (name.empty()) return sysop_note(door, "CANCELED");
  std::ofstream& file = c.log.file;
  file.open(name, std::ios::in | std::ios::out | std::ios::binary);  // only if it exists
  if (file.is_open()) {
    file.close();
    file.open(name, std::ios::out | std::ios::app | std::ios::binary);
  }
  if (file.is_open()) {
    sysop_note(door, "Appending to existing logfile.");
  } else {
    file.clear();
    file.open(name, std::ios::out | std::ios::app | std::ios::binary);
    if (!file.is_open()) {
      file.clear();
      return sysop_note(door, "Error creating file.");
    }
    sysop_note(door, "Logfile created.");
  }
  c.log.open = true;
  log_header(c);
}

void toggle_capture(LineChat& c) {
  if (c.log.open)
    close_capture(c);
  else
    open_capture(c);
}

void write(LineChat& c, std::string_view text) { term::std_write(c.door, text); }

// The hint is the sysop's alone. On a remote call it goes on the view's own
// status rows (shown for the while if the page hides them): a line of the
// local screen would put all the sysop's chat a row below the caller's.
void show_hint(Door& door) {
  sysop_note(door, "Press ^A for capture, or ^S for splitscreen chat.");
}

// The line is full: the word being typed moves to the next line, unless the
// line has no place to break at, when it is simply ended.
void wrap(LineChat& c) {
  const size_t cut = c.line.find_last_of(" -");
  if (cut == std::string::npos) {
    c.line.clear();
    c.logged = 0;
    write(c, "\r\n");
    return;
  }
  const std::string carry = c.line.substr(cut + 1);
  std::string erase;
  for (size_t i = 0; i < carry.size(); ++i) erase += "\b \b";
  write(c, erase + "\r\n");
  c.line.resize(cut + 1);
  end_line(c);
  write(c, term::literal_text(carry));
  c.line = carry;
}

bool printable(uint8_t k) { return k >= 32 && k != ctl::kBacktick && k != ctl::kDelete; }

void take_key(LineChat& c, uint8_t k, bool local) {
  Door& door = c.door;
  if (local != c.last_local) {
    write(c, local ? kSysopColour : kCallerColour);
    c.last_local = local;
  }
  if (k == ctl::kNul) {
    term::read_key(door);  // the scan code of an extended key
  } else if (k == ctl::kCtrlA) {
    if (local) toggle_capture(c);
  } else if (k == ctl::kBell) {
    write(c, "\a");
  } else if (k == ctl::kBackspace) {
    if (c.line.empty()) return;
    write(c, "\b \b");
    c.line.pop_back();
    c.logged = std::min(c.logged, c.line.size());
  } else if (k == ctl::kEnter) {
    write(c, "\r\n");
    end_line(c);
  } else if (printable(k)) {
    const char ch = static_cast<char>(k);
    write(c, term::literal_text(std::string_view(&ch, 1)));
    c.line.push_back(ch);
    if (c.line.size() == kWrapAt) wrap(c);
  }
}

}  // namespace FILE_LOCAL
}  // namespace

std::string read_console_line(Door& door, size_t max_length) {
  std::string shown;
  return FILE_LOCAL::read_sysop_line(
      door, max_length,
      [&](std::string_view line) {
        // The local screen is echoed by the change alone.
        if (line.size() < shown.size())
          term::local_write(door, "\b \b");
        else if (line.size() > shown.size())
          term::local_write(door, line.substr(shown.size()));
        shown = line;
      },
      [&] { term::local_write(door, "\r\n"); });
}

ChatResult line_chat(Door& door, ChatKind kind) {
  FILE_LOCAL::LineChat c{door, kind != ChatKind::line, {}, 0, true, {}};
  write(c, "\r\n\r\n" + door.layer.chat_start_text + "\r\n");
  const bool remote = !door.call.local_mode;
  bbs::LentStatusRows rows;
  if (remote) rows = bbs::reveal_status_rows(door);
  FILE_LOCAL::show_hint(door);
  write(c, FILE_LOCAL::kSysopColour);
  uint8_t k = 0;
  bool local = false;
  do {
    k = term::read_key(door);
    local = door.keys.last_key_local;
    take_key(c, k, local);
    if (k == ctl::kCtrlS && local && !c.full_screen_possible) k = 0;
  } while (!((k == ctl::kCtrlS || k == ctl::kEsc) && local));
  if (c.log.open) FILE_LOCAL::close_capture(c);
  if (remote) bbs::restore_status_rows(door, rows);
  write(c, "\r\n");
  if (k == ctl::kCtrlS) return ChatResult::switch_mode;
  write(c, door.layer.chat_end_text + "\r\n");
  return ChatResult::ended;
}

}  // namespace tools

#include "tools/split_chat.h"

#include <algorithm>
#include <string_view>

#include "bbs/hot_key_state.h"
#include "door.h"
#include "platform/control_chars.h"
#include "platform/pc_keys.h"
#include "term/avatar.h"
#include "term/fossil.h"
#include "term/keys.h"
#include "term/std_output.h"
#include "term/terminal.h"
#include "term/text_codes.h"
#include "term/utils.h"

namespace tools {
namespace {
namespace FILE_LOCAL {

const std::string kBlankLine(ChatWindow::kWidth, ' ');

std::string avatar_code(avatar::Command command) {
  return {static_cast<char>(avatar::kLead), static_cast<char>(command)};
}

std::string trimmed(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return std::string(last == std::string_view::npos ? std::string_view()
                                                    : text.substr(0, last + 1));
}

void pad(std::string& line) { line.resize(ChatWindow::kWidth, ' '); }

// The Up and Down hot keys are the chat's cursor keys while it runs.
class ArrowKeysTaken {
 public:
  explicit ArrowKeysTaken(Door& door)
      : table_(door.hot->hot_key_table), up_(table_[pc_key::kUp]), down_(table_[pc_key::kDown]) {
    table_[pc_key::kUp] = nullptr;
    table_[pc_key::kDown] = nullptr;
  }
  ~ArrowKeysTaken() {
    table_[pc_key::kUp] = up_;
    table_[pc_key::kDown] = down_;
  }
  ArrowKeysTaken(const ArrowKeysTaken&) = delete;
  ArrowKeysTaken& operator=(const ArrowKeysTaken&) = delete;

 private:
  std::array<HotKeyHandler, 151>& table_;
  HotKeyHandler up_, down_;
};

class SplitChat {
 public:
  explicit SplitChat(Door& door)
      : door_(door), avatar_(door.call.avatar_mode), windows_(split_windows(split_rows(door))) {}

  void draw_layout() {
    const int rows = split_rows(door_);
    term::clear_screen(door_);
    write("`a112:" + term::literal_text(door_.config.sysop_name()));
    term::clear_to_eol(door_);
    write("`g1," + term::int_to_str(rows / 2 + 1) + ":" +
          term::literal_text(door_.record.user_name()));
    term::clear_to_eol(door_);
    write("`a3:`g1,2:");
  }

  void take_key(uint8_t k, bool local) {
    ChatWindow& w = windows_[local ? 1 : 0];
    write(cursor(w));
    if (k == ctl::kNul) {
      extended_key(w, term::read_key(door_));
    } else if (k == ctl::kBell) {
      term::remote_send(door_, ctl::kBell);
    } else if (k == ctl::kBackspace) {
      backspace(w);
    } else if (k == ctl::kEnter) {
      w.column = 0;
      ++w.line;
    } else if (k >= 32 && k != ctl::kBacktick && k != ctl::kDelete) {
      character(w, static_cast<char>(k));
    }
    if (w.top + w.line > w.bottom) scroll(w);
    write(cursor(w));
    if (!carry_.empty()) {
      std::string& line = w.text[w.line];
      line = carry_;
      pad(line);
      w.column = static_cast<int>(carry_.size());
      write(term::literal_text(carry_));
      carry_.clear();
    }
  }

 private:
  void write(std::string_view text) { term::std_write(door_, text); }

  static std::string cursor(const ChatWindow& w) {
    return "`g" + term::int_to_str(w.column + 1) + "," + term::int_to_str(w.top + w.line + 2) + ":";
  }

  // What an ANSI caller is sent to bring the rest of the line up to date.
  static std::string rest_of_line(const ChatWindow& w) {
    return term::literal_text(trimmed(std::string_view(w.text[w.line]).substr(w.column)));
  }

  void extended_key(ChatWindow& w, uint8_t scan) {
    std::string& line = w.text[w.line];
    switch (scan) {
      case pc_key::kHome:
        w.column = 0;
        break;
      case pc_key::kUp:
        if (w.line > 0) --w.line;
        break;
      case pc_key::kLeft:
        if (w.column > 0) --w.column;
        break;
      case pc_key::kRight:
        if (w.column < ChatWindow::kWidth - 1) ++w.column;
        break;
      case pc_key::kEnd:
        w.column = std::min(static_cast<int>(trimmed(line).size()), ChatWindow::kWidth - 1);
        break;
      case pc_key::kDown:
        ++w.line;
        break;
      case pc_key::kInsert:
        w.insert = !w.insert;
        // The mark sits in column 75 of the bar above the window.
        write("`g75," + term::int_to_str(w.top + 1) + ":`a112:" + (w.insert ? "I" : " ") + "`a3:");
        break;
      case pc_key::kDelete:
        line.erase(static_cast<size_t>(w.column), 1);
        pad(line);
        write(avatar_ ? avatar_code(avatar::Command::delete_char) : rest_of_line(w) + " ");
        break;
    }
  }

  void backspace(ChatWindow& w) {
    if (w.column == 0) return;
    std::string& line = w.text[w.line];
    line.erase(static_cast<size_t>(w.column - 1), 1);
    pad(line);
    --w.column;
    write("`x-1:" + (avatar_ ? avatar_code(avatar::Command::delete_char) : rest_of_line(w) + " "));
  }

  void character(ChatWindow& w, char ch) {
    std::string& line = w.text[w.line];
    const std::string shown = term::literal_text(std::string_view(&ch, 1));
    if (w.insert) {
      line.insert(static_cast<size_t>(w.column), 1, ch);
      pad(line);
      write(avatar_ ? avatar_code(avatar::Command::insert_mode) + shown : rest_of_line(w));
    } else {
      line[static_cast<size_t>(w.column)] = ch;
      write(cursor(w) + shown);
    }
    if (++w.column < ChatWindow::kWidth) return;
    // The line is full: the word being typed goes on the next line.
    if (line.find(' ') != std::string::npos) {
      if (avatar_) write(avatar_code(avatar::Command::delete_char));
      std::string erase;
      while (!line.empty() && line.back() != ' ') {
        erase += "\b \b";
        carry_.insert(carry_.begin(), line.back());
        line.pop_back();
      }
      write(erase);
      pad(line);
    }
    ++w.line;
    w.column = 0;
  }

  // AVATAR terminals scroll the window one line themselves; others get the
  // lower part of the window moved up and redrawn.
  void scroll(ChatWindow& w) {
    const int shift = avatar_ ? 1 : std::min(w.line, 5);
    w.line -= shift;
    for (int i = 0; i < ChatWindow::kLines; ++i)
      w.text[i] = i + shift < ChatWindow::kLines ? w.text[i + shift] : kBlankLine;
    if (avatar_) {
      std::string code = avatar_code(avatar::Command::scroll_up);
      for (int v : {1, w.top + 2, 1, w.bottom + 2, 80}) code.push_back(static_cast<char>(v));
      write(code);
      return;
    }
    for (int row = w.top + 2; row <= w.bottom + 2; ++row) {
      write("`g1," + term::int_to_str(row) + ":" +
            term::literal_text(trimmed(w.text[row - w.top - 2])));
      term::clear_to_eol(door_);
    }
  }

  Door& door_;
  const bool avatar_;
  std::array<ChatWindow, 2> windows_;
  std::string carry_;  // the word a wrap moves on, for either window
};

}  // namespace FILE_LOCAL
}  // namespace

int split_rows(const Door& door) {
  return std::clamp(static_cast<int>(door.record.screen_length()), 4, 23);
}

std::array<ChatWindow, 2> split_windows(int rows) {
  std::array<ChatWindow, 2> w;
  w[1].top = 0;
  w[1].bottom = rows / 2 - 2;
  w[0].top = rows / 2;
  w[0].bottom = rows - 2;
  for (ChatWindow& window : w) window.text.fill(FILE_LOCAL::kBlankLine);
  return w;
}

ChatResult split_chat(Door& door) {
  FILE_LOCAL::ArrowKeysTaken arrows(door);
  FILE_LOCAL::SplitChat chat(door);
  chat.draw_layout();
  uint8_t k = 0;
  bool local = false;
  do {
    k = term::read_key(door);
    local = door.keys.last_key_local;
    chat.take_key(k, local);
  } while (!((k == ctl::kCtrlS || k == ctl::kEsc) && local));
  term::clear_screen(door);
  return k == ctl::kCtrlS ? ChatResult::switch_mode : ChatResult::ended;
}

}  // namespace tools

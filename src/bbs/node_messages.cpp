#include "bbs/node_messages.h"

#include <optional>
#include <string>
#include <vector>

#include "bbs/call_watch.h"
#include "bbs/node_files.h"
#include "bbs/shared_files.h"
#include "bbs/status_state.h"
#include "door.h"
#include "platform/scope_exit.h"
#include "term/fossil.h"
#include "term/keys.h"
#include "term/std_output.h"
#include "term/terminal.h"
#include "term/text_codes.h"
#include "term/utils.h"

namespace bbs {

namespace {

constexpr char kWaitForEnter = 1;
constexpr char kRaCode = 11;

}  // namespace

std::string node_message_line_text(std::string_view line) {
  std::string out, run;
  auto flush = [&] {
    out += term::literal_text(run);
    run.clear();
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == kWaitForEnter) {
      flush();
      out.push_back(c);
    } else if (c == kRaCode && i + 1 < line.size() && line[i + 1] == ']') {
      flush();
      out += "\x0b]";
      ++i;
    } else {
      run.push_back(c);
    }
  }
  flush();
  return out;
}

namespace {

// More than any node would leave; past it the file is garbage, not messages.
constexpr size_t kMessageFileLimit = size_t{1} << 20;
// A put-back runs while the program ends: it may wait only a moment.
constexpr int kPutBackWaitMs = 500;

// Reads the whole file and removes it under one lock: a message appended
// meanwhile waits for the lock and then starts a new file, shown next time.
std::string take_messages(Door& door, const std::string& name) {
  auto file = open_when_free(door, name, platform::Access::read, platform::Share::deny_all,
                             kNodeFileWaitMs);
  if (!file) return {};
  std::string text(kMessageFileLimit, '\0');
  const long got = file.file.read(text.data(), text.size());
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  if (got < 0) return {};
  // A file that will not go away is emptied, so it is not shown twice.
  if (!door.fs.remove(name)) static_cast<void>(file.file.truncate(0));  // the best left to do
  return text;
}

// The file's lines as read_line gives them: CR dropped, Ctrl-Z the end, at
// most 255 characters kept of each.
std::vector<std::string> message_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  bool any = false;
  for (char c : text) {
    if (c == 26) break;
    any = true;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      any = false;
    } else if (c != '\r' && line.size() < 255) {
      line.push_back(c);
    }
  }
  if (any) lines.push_back(line);
  return lines;
}

// Lines taken from the file and never begun go back to it should the
// display end early (a hang-up while waiting for Enter).
class Unseen {
 public:
  Unseen(Door& door, std::string name, const std::vector<std::string>& lines)
      : door_(door), name_(std::move(name)), lines_(lines) {}
  ~Unseen() {
    if (next_ >= lines_.size()) return;
    try {
      std::string rest;
      for (size_t i = next_; i < lines_.size(); ++i) rest += lines_[i] + "\r\n";
      auto file = open_when_free(door_, name_, platform::Access::read_write,
                                 platform::Share::deny_all, kPutBackWaitMs, true);
      auto size = file ? file.file.size() : std::nullopt;
      // On the way out: nothing more can be done for lines that do not go back.
      if (size) static_cast<void>(file.file.write_at(*size, rest.data(), rest.size()));
    } catch (...) {
    }
  }
  Unseen(const Unseen&) = delete;
  Unseen& operator=(const Unseen&) = delete;
  void shown(size_t i) { next_ = i + 1; }

 private:
  Door& door_;
  std::string name_;
  const std::vector<std::string>& lines_;
  size_t next_ = 0;
};

}  // namespace

void show_node_messages(Door& door) {
  if (!door.config.multi_line() || door.status->showing_node_messages) return;
  const std::string name = sem_dir(door) + "NODE" + term::int_to_str(door.call.node_number) + ".RA";
  if (!door.fs.exists(name)) return;
  // The display flag is cleared however the display ends.
  door.status->showing_node_messages = true;
  const platform::ScopeExit showing([&door] { door.status->showing_node_messages = false; });
  const std::vector<std::string> lines = message_lines(take_messages(door, name));
  if (lines.empty()) return;
  // Put back under the name senders give it, should it have to be made anew.
  Unseen unseen(door, sem_dir(door) + "Node" + term::int_to_str(door.call.node_number) + ".RA",
                lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Nobody reads what goes to a line that is gone: the rest stays for later.
    if (hangup_signalled(door) || (!door.call.local_mode && !term::carrier_detected(door))) return;
    unseen.shown(i);  // once begun, a line has been seen: it does not come again
    const std::string text = node_message_line_text(lines[i]);
    size_t start = 0;
    for (size_t wait; (wait = text.find(kWaitForEnter, start)) != std::string::npos;
         start = wait + 1) {
      term::std_write(door, std::string_view(text).substr(start, wait - start));
      term::wait_key_in(door, "\r");
    }
    term::std_writeln(door, std::string_view(text).substr(start));
  }
  // Still flagged: this clear screen does not look for messages again.
  term::clear_screen(door);
}

}  // namespace bbs

#include "bbs/node_messages.h"

#include <string>
#include <vector>

#include "bbs/call_watch.h"
#include "bbs/node_files.h"
#include "bbs/shared_files.h"
#include "bbs/status_state.h"
#include "bbs/system_log.h"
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
namespace FILE_LOCAL {

constexpr char kWaitForEnter = 1;
constexpr char kRaCode = 11;

}  // namespace FILE_LOCAL
}  // namespace

std::string node_message_line_text(std::string_view line) {
  std::string out, run;
  auto flush = [&] {
    out += term::literal_text(run);
    run.clear();
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == FILE_LOCAL::kWaitForEnter) {
      flush();
      out.push_back(c);
    } else if (c == FILE_LOCAL::kRaCode && i + 1 < line.size() && line[i + 1] == ']') {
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
namespace FILE_LOCAL {

// More than any node would leave; past it the file is garbage, not messages.
constexpr size_t kMessageFileLimit = size_t{1} << 20;
// A put-back runs while the program ends: it may wait only a moment.
constexpr int kPutBackWaitMs = 500;

// What a display read from the file: its bytes, its lines as read_line gives
// them (CR dropped, Ctrl-Z the end, at most 255 characters kept of each) and
// where each line ends in the bytes.
struct Taken {
  std::string text;
  std::vector<std::string> lines;
  std::vector<size_t> ends;
};

// Reads the whole file under one lock, so no message is read half written.
// The file stays as it is until the display is over.
Taken take_messages(Door& door, const std::string& name) {
  Taken taken;
  auto file = open_when_free(door, name, platform::Access::read, platform::Share::deny_all,
                             kNodeFileWaitMs);
  if (!file) return taken;
  std::string text(kMessageFileLimit, '\0');
  const long got = file.file.read(text.data(), text.size());
  if (got <= 0) return taken;
  text.resize(static_cast<size_t>(got));
  std::string line;
  bool any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == 26) break;
    any = true;
    if (c == '\n') {
      taken.lines.push_back(line);
      taken.ends.push_back(i + 1);
      line.clear();
      any = false;
    } else if (c != '\r' && line.size() < 255) {
      line.push_back(c);
    }
  }
  if (any) {
    taken.lines.push_back(line);
    taken.ends.push_back(text.size());
  }
  taken.text = std::move(text);
  return taken;
}

// Takes the first `shown` bytes of what was read out of the file, under its
// lock, keeping what follows them and whatever senders appended meanwhile.
// On any failure the file is left as it was, so no message is lost; why says
// what failed.
bool drop_shown(Door& door, const std::string& name, const std::string& taken, size_t shown,
                int wait_ms, std::string& why) {
  if (shown == 0) return true;
  auto file =
      open_when_free(door, name, platform::Access::read_write, platform::Share::deny_all, wait_ms);
  if (!file) {
    if (!door.fs.exists(name)) return true;  // someone else took it away
    why = file.message.empty() ? "it cannot be opened" : file.message;
    return false;
  }
  const auto size = file.file.size();
  if (!size || *size > 2 * kMessageFileLimit) {
    why = size ? "it has grown too large" : "its size cannot be read";
    return false;
  }
  std::string now(static_cast<size_t>(*size), '\0');
  if (file.file.read_at(0, now.data(), now.size()) != static_cast<long>(now.size())) {
    why = "it cannot be read";
    return false;
  }
  if (now.compare(0, taken.size(), taken) != 0) {
    why = "it was changed meanwhile";
    return false;
  }
  const std::string rest = now.substr(shown);
  if (rest.empty()) {
    if (door.fs.remove(name) || file.file.truncate(0)) return true;
    why = "it can be neither removed nor emptied";
    return false;
  }
  // Whole or not at all; a sender waiting on the old file finds it gone and
  // appends to the new one.
  return door.fs.replace(name, rest, why, false);
}

// Takes the shown lines out of the file once the display is over, however it
// ends; lines never begun stay for the next display.
class Shown {
 public:
  Shown(Door& door, std::string name, const Taken& taken)
      : door_(door), name_(std::move(name)), taken_(taken) {}
  ~Shown() { finish(kPutBackWaitMs); }
  Shown(const Shown&) = delete;
  Shown& operator=(const Shown&) = delete;
  void begun(size_t i) { next_ = i + 1; }

  // Never throws: it also runs while the program ends.
  void finish(int wait_ms) noexcept {
    if (done_) return;
    done_ = true;
    try {
      const size_t shown = next_ >= taken_.lines.size() ? taken_.text.size()
                           : next_ == 0                 ? 0
                                                        : taken_.ends[next_ - 1];
      std::string why;
      if (drop_shown(door_, name_, taken_.text, shown, wait_ms, why)) return;
      const std::string text = "Cannot take the node messages shown out of " + name_ + ": " + why +
                               "; all of them stay there and are shown again";
      term::console_write(door_, "tavisel: " + text + "\r\n");
      log_line(door_, text);
    } catch (...) {
    }
  }

 private:
  Door& door_;
  std::string name_;
  const Taken& taken_;
  size_t next_ = 0;
  bool done_ = false;
};

}  // namespace FILE_LOCAL
}  // namespace

void show_node_messages(Door& door) {
  if (!door.config.multi_line() || door.status->showing_node_messages) return;
  const std::string name = sem_dir(door) + "NODE" + term::int_to_str(door.call.node_number) + ".RA";
  if (!door.fs.exists(name)) return;
  // The display flag is cleared however the display ends.
  door.status->showing_node_messages = true;
  const platform::ScopeExit showing([&door] { door.status->showing_node_messages = false; });
  const FILE_LOCAL::Taken taken = FILE_LOCAL::take_messages(door, name);
  if (taken.lines.empty()) return;
  FILE_LOCAL::Shown shown(door, name, taken);
  for (size_t i = 0; i < taken.lines.size(); ++i) {
    // Nobody reads what goes to a line that is gone: the rest stays for later.
    if (hangup_signalled(door) || (!door.call.local_mode && !term::carrier_detected(door))) return;
    shown.begun(i);  // once begun, a line has been seen: it does not come again
    const std::string text = node_message_line_text(taken.lines[i]);
    size_t start = 0;
    for (size_t wait; (wait = text.find(FILE_LOCAL::kWaitForEnter, start)) != std::string::npos;
         start = wait + 1) {
      term::std_write(door, std::string_view(text).substr(start, wait - start));
      term::wait_key_in(door, "\r");
    }
    term::std_writeln(door, std::string_view(text).substr(start));
  }
  shown.finish(kNodeFileWaitMs);
  // Still flagged: this clear screen does not look for messages again.
  term::clear_screen(door);
}

}  // namespace bbs

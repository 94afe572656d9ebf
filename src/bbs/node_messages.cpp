#include "bbs/node_messages.h"

#include "bbs/node_files.h"
#include "door.h"
#include "term/keys.h"
#include "term/std_output.h"
#include "term/terminal.h"
#include "term/text_codes.h"
#include "term/utils.h"

namespace bbs {

namespace {

constexpr char kWaitForEnter = 1;
constexpr char kRaCode = 11;

// Clears the display flag however the display ends.
class ShowingMessages {
 public:
  explicit ShowingMessages(Door& door) : flag_(door.status.showing_node_messages) { flag_ = true; }
  ~ShowingMessages() { flag_ = false; }
  ShowingMessages(const ShowingMessages&) = delete;
  ShowingMessages& operator=(const ShowingMessages&) = delete;

 private:
  bool& flag_;
};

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

void show_node_messages(Door& door) {
  if (!door.config.multi_line() || door.status.showing_node_messages) return;
  const std::string name = sem_dir(door) + "NODE" + term::int_to_str(door.call.node_number) + ".RA";
  auto file = door.fs.open(name, platform::Access::read, platform::Share::deny_write);
  if (!file) return;
  ShowingMessages showing(door);
  std::string line;
  while (file.file.read_line(line)) {
    const std::string text = node_message_line_text(line);
    size_t start = 0;
    for (size_t wait; (wait = text.find(kWaitForEnter, start)) != std::string::npos;
         start = wait + 1) {
      term::std_write(door, std::string_view(text).substr(start, wait - start));
      term::wait_key_in(door, "\r");
    }
    term::std_writeln(door, std::string_view(text).substr(start));
  }
  file.file.close();
  door.fs.remove(name);
  // Still flagged: should the file not go away, this clear screen does not
  // show it again (and again).
  term::clear_screen(door);
}

}  // namespace bbs

#include "bbs/program_run.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "bbs/call_watch.h"
#include "bbs/caller_record_io.h"
#include "bbs/node_files.h"
#include "bbs/settings.h"
#include "bbs/start_up.h"
#include "bbs/status_line.h"
#include "door.h"
#include "term/fossil.h"
#include "term/utils.h"

namespace bbs {
namespace {
namespace FILE_LOCAL {

bool is_word_break(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_word_break(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !is_word_break(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

std::string last_name(const std::string& name) {
  size_t blank = name.find(' ');
  return blank == std::string::npos ? name : name.substr(blank + 1);
}

std::string cut(std::string text) {
  if (text.size() > kStarCodeLimit) text.resize(kStarCodeLimit);
  return text;
}

// The text for "*" + code, or nullopt when the pair stays as it is.
std::optional<std::string> star_code_text(Door& door, char code, ProgramCommand& out) {
  const CallerRecord& r = door.record;
  switch (term::upcase_char(static_cast<uint8_t>(code))) {
    case 'B':
      return cut(std::to_string(r.baud()));
    // A path cut short would run some other program, or none.
    case 'C':
      return command_processor(door);
    case 'F':
      return cut(term::first_name(r.user_name()));
    case 'L':
      return cut(last_name(r.user_name()));
    case 'G':
      return door.call.ansi_mode ? "1" : "0";
    case 'N':
      return cut(std::to_string(door.call.node_number));
    case 'P':
      return cut(std::to_string(door.call.com_port));
    case 'R':
      return cut(std::to_string(r.user_record()));
    case 'T':
      return cut(std::to_string(r.time_limit()));
    case 'H':
      out.keep_port = true;
      return "";
    case 'M':
      out.swap = true;
      return "";
    case '#':
      out.clear_chat = true;
      return "";
    case 'A':
    case 'D':
    case '!':
    case '0':
    case '1':
      return "";
    default:
      return std::nullopt;
  }
}

// One word with its codes replaced, left to right; inserted text is never
// scanned again.
std::string expand_word(Door& door, std::string_view word, ProgramCommand& out) {
  std::string result;
  size_t i = 0;
  while (i < word.size()) {
    if (word[i] != '*' || i + 1 == word.size()) {
      result.push_back(word[i++]);
      continue;
    }
    if (auto text = star_code_text(door, word[i + 1], out))
      result += *text;
    else
      result.append(word.substr(i, 2));
    i += 2;
  }
  return result;
}

// A program named by a DOS path goes through the drive map like every other
// path; a bare name is looked for along PATH.
std::string host_program(Door& door, const std::string& program) {
  bool dos_path =
      program.find('\\') != std::string::npos || (program.size() >= 2 && program[1] == ':');
  if (!dos_path) return program;
  platform::DosFs::Resolved resolved = door.fs.resolve(program);
  return resolved.error == 0 ? resolved.host_path : program;
}

bool port_open(const Door& door) {
  return !door.call.local_mode && door.dev.link && door.link.fossil_port != term::kNoPort;
}

// A child without an end descriptor is looked at this often.
constexpr int kChildLookMs = 100;
// Once the call is gone the child's group is hung up on, asked to terminate
// after this long, and killed after this long.
constexpr uint64_t kTerminateAfterMs = 1000;
constexpr uint64_t kKillAfterMs = 3000;

bool call_gone(Door& door) {
  if (hangup_signalled(door)) return true;
  return !door.call.local_mode && door.dev.link && door.dev.link->hung_up();
}

uint64_t now_ms(Door& door) { return door.dev.clock ? door.dev.clock->monotonic_ms() : 0; }

// Sleeps on the Waiter until the child ends, the line hangs up, a signal
// comes or max_ms pass; with relay, also until the child's terminal or the
// sysops' terminals it is relayed to have something, which then moves.
void wait_on_child(Door& door, platform::ChildProcess& child, int max_ms,
                   platform::LocalKeyboard* relay = nullptr) {
  platform::Waiter* waiter = door.dev.waiter.get();
  const int hangup_fd = !door.call.local_mode && door.dev.link ? door.dev.link->hangup_fd() : -1;
  const int end_fd = child.end_fd();
  waiter->watch(nullptr, relay);
  waiter->watch_child(end_fd, hangup_fd);
  waiter->wait(end_fd >= 0 ? max_ms : std::min(max_ms, kChildLookMs));
  waiter->watch_child(-1, -1);
  if (relay) relay->relay_pump();
}

// The call is gone: hang-up, then terminate, then kill, until the child's
// group has ended.
void stop_child(Door& door, platform::ChildProcess& child) {
  using Stop = platform::ChildProcess::Stop;
  const uint64_t start = now_ms(door);
  child.stop(Stop::hang_up);
  bool terminated = false;
  // Until the child has ended, and every descendant that left its group.
  while (!child.poll() || child.others_left()) {
    const uint64_t spent = now_ms(door) - start;
    if (spent >= kKillAfterMs) {
      child.stop(Stop::kill);
      return;  // the child is reaped as soon as it is let go
    }
    if (!terminated && spent >= kTerminateAfterMs) {
      child.stop(Stop::terminate);
      terminated = true;
    }
    const uint64_t next = terminated ? kKillAfterMs : kTerminateAfterMs;
    wait_on_child(door, child, static_cast<int>(next - spent));
  }
}

// Waits for the child through the Waiter, watching the call meanwhile; false
// when the call went first (the child then is stopped).
bool wait_for_child(Door& door, platform::ChildProcess& child,
                    platform::LocalKeyboard* relay = nullptr) {
  if (!door.dev.waiter) return true;  // nothing to wait with: the child is let go
  for (;;) {
    if (child.poll()) {
      if (relay) relay->relay_pump();  // its last words
      return true;
    }
    if (call_gone(door)) {
      stop_child(door, child);
      return false;
    }
    wait_on_child(door, child, 1000, relay);
  }
}

// Runs the child: on the caller's line when the port is kept, otherwise on
// the sysop's console, which is handed over for the duration. False when the
// call was lost while it ran.
bool run_child(Door& door, const ProgramCommand& cmd) {
  if (cmd.argv.empty() || !door.dev.runner) return true;
  // The child may change any directory: start-up's listings are not kept.
  door.fs.release_listings();
  platform::ProcessSpec child;
  child.argv = cmd.argv;
  child.argv[0] = host_program(door, child.argv[0]);
  child.cwd = door.layer.start_dir;
  bool on_line = cmd.keep_port && port_open(door);
  if (on_line) {
    child.stdin_fd = door.dev.link->child_input_fd();
    child.stdout_fd = door.dev.link->child_output_fd();
    auto started = door.dev.runner->start(child);
    return !started || wait_for_child(door, *started);
  }
  platform::LocalKeyboard* keyboard = door.dev.keyboard.get();
  platform::ConsoleView* view = door.dev.view.get();
  // All three: a shell is interactive only when its error output is a terminal too.
  if (keyboard && keyboard->poll_fd() >= 0)
    child.stdin_fd = child.stdout_fd = child.stderr_fd = keyboard->poll_fd();
  // A door without a terminal of its own (its sysops watch on the console
  // socket) gives the child one, relayed to them.
  const bool relayed = keyboard && keyboard->poll_fd() < 0 && keyboard->can_relay();
  if (relayed) {
    child.own_terminal = true;
    std::tie(child.terminal_rows, child.terminal_columns) = keyboard->relay_size();
  }
  // Standard input and output may be the caller's line: not the child's to use.
  child.null_input_output = door.settings->link.kind == LinkSetting::Kind::stdio;
  if (view) view->suspend();
  if (keyboard) keyboard->suspend();
  auto started = door.dev.runner->start(child);
  const bool relaying = relayed && started && started->terminal_fd() >= 0 &&
                        keyboard->relay_terminal(started->terminal_fd());
  const bool kept = !started || wait_for_child(door, *started, relaying ? keyboard : nullptr);
  if (relaying) keyboard->relay_terminal(-1);
  started.reset();
  if (keyboard) keyboard->resume();
  if (view) view->resume();
  return kept;
}

}  // namespace FILE_LOCAL
}  // namespace

ProgramCommand expand_star_codes(Door& door, std::string_view command) {
  ProgramCommand out;
  for (const std::string& word : FILE_LOCAL::split_words(command)) {
    std::string expanded = FILE_LOCAL::expand_word(door, word, out);
    if (!expanded.empty()) out.argv.push_back(std::move(expanded));
  }
  return out;
}

std::string command_processor(Door& door) {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    std::optional<std::string> value = door.settings->env ? door.settings->env(name) : std::nullopt;
    if (value && !term::trim_blanks(*value).empty()) return term::trim_blanks(*value);
  }
  return "/bin/sh";
}

void run_program(Door& door, std::string_view command) {
  ProgramCommand cmd = expand_star_codes(door, command);
  const bool was_frozen = door.call.time_frozen;
  door.call.time_frozen = true;
  write_caller_record(door);
  const uint8_t page = door.record.status_line();
  show_status_page(door, kHiddenPage);
  write_useron_record(door);

  if (cmd.keep_port) {
    // Our transmit buffer is not sent while the child runs: out with it first,
    // so that the caller sees the door's output before the child's.
    if (door.dev.link && door.link.fossil_port != term::kNoPort) door.dev.link->flush();
    term::wait_output_drained(door);
  } else {
    term::fossil_close(door);
  }

  if (!FILE_LOCAL::run_child(door, cmd)) {
    // Gone while the program ran: the call ends as any lost call does, and
    // RA gets back the status page that was shown, not the blank one.
    door.call.time_frozen = was_frozen;
    door.record.set_status_line(page);
    carrier_lost(door);
  }

  if (!door.call.local_mode && !door.record.user_name().empty()) open_caller_line(door);
  // Neither the caller's time nor idle time runs while the program does.
  forget_elapsed_ticks(door);
  enable_idle_counting(door);
  read_caller_record(door);
  if (cmd.clear_chat) door.record.set_wants_chat(false);
  redraw_status_line(door);
  door.call.time_frozen = was_frozen;
  write_useron_record(door);
}

}  // namespace bbs

#include "bbs/program_run.h"

#include <optional>

#include "bbs/call_watch.h"
#include "bbs/caller_record_io.h"
#include "bbs/status_line.h"
#include "bbs/node_files.h"
#include "door.h"
#include "term/fossil.h"
#include "term/utils.h"

namespace bbs {
namespace {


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

std::string first_name(const std::string& name) { return name.substr(0, name.find(' ')); }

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
      return cut(first_name(r.user_name()));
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

// Runs the child: on the caller's line when the port is kept, otherwise on
// the sysop's console, which is handed over for the duration.
void run_child(Door& door, const ProgramCommand& cmd) {
  if (cmd.argv.empty() || !door.dev.runner) return;
  platform::ProcessSpec child;
  child.argv = cmd.argv;
  child.argv[0] = host_program(door, child.argv[0]);
  child.cwd = door.layer.start_dir;
  bool on_line = cmd.keep_port && port_open(door);
  if (on_line) {
    child.stdin_fd = door.dev.link->child_input_fd();
    child.stdout_fd = door.dev.link->child_output_fd();
    door.dev.runner->run(child);
    return;
  }
  platform::LocalKeyboard* keyboard = door.dev.keyboard.get();
  platform::ConsoleView* view = door.dev.view.get();
  // All three: a shell is interactive only when its error output is a terminal too.
  if (keyboard && keyboard->poll_fd() >= 0)
    child.stdin_fd = child.stdout_fd = child.stderr_fd = keyboard->poll_fd();
  if (view) view->suspend();
  if (keyboard) keyboard->suspend();
  door.dev.runner->run(child);
  if (keyboard) keyboard->resume();
  if (view) view->resume();
}

}  // namespace

ProgramCommand expand_star_codes(Door& door, std::string_view command) {
  ProgramCommand out;
  for (const std::string& word : split_words(command)) {
    std::string expanded = expand_word(door, word, out);
    if (!expanded.empty()) out.argv.push_back(std::move(expanded));
  }
  return out;
}

std::string command_processor(Door& door) {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    std::optional<std::string> value = door.settings.env ? door.settings.env(name) : std::nullopt;
    if (value && !term::trim_blanks(*value).empty()) return term::trim_blanks(*value);
  }
  return "/bin/sh";
}

void run_program(Door& door, std::string_view command) {
  ProgramCommand cmd = expand_star_codes(door, command);
  const bool was_frozen = door.call.time_frozen;
  door.call.time_frozen = true;
  write_caller_record(door);
  show_status_page(door, 10);
  write_useron_record(door);

  if (cmd.keep_port) {
    // Our transmit buffer is not sent while the child runs: out with it first,
    // so that the caller sees the door's output before the child's.
    if (door.dev.link && door.link.fossil_port != term::kNoPort) door.dev.link->flush();
    term::wait_output_drained(door);
  } else {
    term::fossil_close(door);
  }

  run_child(door, cmd);

  if (!door.call.local_mode && !door.record.user_name().empty()) term::fossil_open(door);
  // Neither the caller's time nor idle time runs while the program does.
  forget_elapsed_ticks(door);
  enable_idle_counting(door);
  read_caller_record(door);
  if (cmd.clear_chat) door.record.set_wants_chat(false);
  show_status_page(door, door.record.status_line() + 10);
  door.call.time_frozen = was_frozen;
  write_useron_record(door);
}

}  // namespace bbs

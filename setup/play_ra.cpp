#include "play_ra.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "commands.h"
#include "demo.h"
#include "door_data.h"
#include "platform/dos_fs.h"
#include "play.h"
#include "play_process.h"
#include "play_signals.h"
#include "records/useron_record.h"

namespace setup {

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;

constexpr std::string_view kTerminalTypeNote = "Telnet terminal type ";

// RA's system log of the demo tree.
std::string log_path(const DemoLayout& layout) {
  return host_path(layout, std::string(kDemoRaDir) + "RA.LOG");
}

uintmax_t file_size_or_0(const std::string& path) {
  std::error_code ec;
  uintmax_t size = path.empty() ? 0 : fs::file_size(path, ec);
  return ec ? 0 : size;
}

// The texts of the lines the door of this node wrote to RA's log from offset
// on ("> 05-Mar 14:07:33 RA02 Carrier lost." gives "Carrier lost.").
std::vector<std::string> door_log_lines(const DemoLayout& layout, int node, uintmax_t offset) {
  std::vector<std::string> lines;
  std::ifstream log(log_path(layout), std::ios::binary);
  if (!log) return lines;
  log.seekg(static_cast<std::streamoff>(offset));
  std::string tag = " RA" + std::string(node < 10 ? "0" : "") + std::to_string(node) + " ";
  for (std::string line; std::getline(log, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t at = line.find(tag);
    if (line.rfind("> ", 0) == 0 && at != std::string::npos)
      lines.push_back(line.substr(at + tag.size()));
  }
  return lines;
}

// Shows a text file of RA's text directory the way RA would.
void show_text_file(const DemoLayout& layout, const std::string& name, Talk& talk) {
  for (const char* ext : {".ASC", ".ANS"}) {
    std::string path = host_path(layout, std::string(kDemoTextDir) + name + ext);
    if (auto bytes = path.empty() ? std::nullopt : read_whole_file(path)) {
      talk.show(*bytes);
      return;
    }
  }
  talk.say("  (the demo has no text file " + name + " in " + kDemoTextDir + ")");
}

}  // namespace FILE_LOCAL
}  // namespace

std::string host_path(const DemoLayout& layout, const std::string& dos_path) {
  platform::DosFs fs({{'C', layout.root}});
  auto r = fs.resolve(dos_path);
  return r.error ? std::string() : r.host_path;
}

std::optional<CallerRecord> read_caller(const std::string& path, std::string& error) {
  errno = 0;
  auto bytes = read_whole_file(path);
  if (!bytes) {
    error = "cannot read " + path + (errno != 0 ? ": " + reason_text(errno) : "");
    return std::nullopt;
  }
  CallerRecord r;
  std::copy_n(bytes->data(), std::min(bytes->size(), CallerRecord::kSize),
              reinterpret_cast<char*>(r.bytes.data()));
  return r;
}

bool write_caller(const std::string& path, const CallerRecord& r, std::string& error) {
  std::string bytes = read_whole_file(path).value_or(std::string());
  if (bytes.size() < CallerRecord::kSize) bytes.resize(CallerRecord::kSize, '\0');
  bytes.replace(0, CallerRecord::kSize, reinterpret_cast<const char*>(r.bytes.data()),
                CallerRecord::kSize);
  return write_whole_file(path, bytes, error);
}

void write_useron_line(const DemoLayout& layout, int line, const std::string& record) {
  std::string path = host_path(layout, std::string(kDemoRaDir) + "USERON.BBS");
  if (path.empty()) return;
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!f.is_open()) return;
  f.seekp(static_cast<std::streamoff>(line - 1) * UseronRecord::kSize);
  f.write(record.data(), static_cast<std::streamsize>(record.size()));
}

std::string hand_off_path(const DemoLayout& layout, int node) {
  return host_path(layout, std::string(kDemoMenuDir) + hand_off_file_name(node));
}
int call_loop(const DemoLayout& layout, int node, const std::string& program,
              std::vector<std::string> env, int link_fd, Talk& talk) {
  const std::string exitinfo = layout.node_dir(node) + "EXITINFO.BBS";
  const std::string ttmp_name = hand_off_file_name(node);
  const std::string ttmp = hand_off_path(layout, node);
  std::string error;
  bool type_told = false;
  const bool asks_type = std::find(env.begin(), env.end(), "TAVISEL_CHARSET=auto") != env.end();
  while (!stop_requested()) {
    auto record = read_caller(exitinfo, error);
    if (!record) {
      talk.say(error);
      return kExitFailed;
    }
    const std::string menu = current_menu(*record);
    talk.log("runs the door in " + menu);
    std::error_code ec;
    std::filesystem::remove(ttmp, ec);
    const uintmax_t log_offset = FILE_LOCAL::file_size_or_0(FILE_LOCAL::log_path(layout));
    DoorChild door = start_door(program, env, layout.node_dir(node), link_fd);
    if (door.pid < 0) {
      talk.say("cannot start " + program);
      return kExitFailed;
    }
    // The door asks for the terminal type once, as its run starts: said as
    // soon as it is in RA's log, and kept for the call's later runs.
    auto take_terminal_type = [&](std::vector<std::string>& lines) {
      for (auto it = lines.begin(); it != lines.end();) {
        if (it->rfind(FILE_LOCAL::kTerminalTypeNote, 0) != 0) {
          ++it;
          continue;
        }
        if (!type_told) {
          const bool utf8 = std::string_view(*it).ends_with(": UTF-8");
          talk.log("terminal type " + it->substr(FILE_LOCAL::kTerminalTypeNote.size()));
          for (std::string& e : env)
            if (e == "TAVISEL_CHARSET=auto")
              e = utf8 ? "TAVISEL_CHARSET=utf-8" : "TAVISEL_CHARSET=cp437";
          talk.charset_chosen(utf8);
          type_told = true;
        }
        it = lines.erase(it);
      }
    };
    int code = wait_door(door, [&] {
      if (type_told || !asks_type) return;
      std::vector<std::string> so_far = FILE_LOCAL::door_log_lines(layout, node, log_offset);
      take_terminal_type(so_far);
    });
    std::vector<std::string> door_log = FILE_LOCAL::door_log_lines(layout, node, log_offset);
    take_terminal_type(door_log);
    if (stop_requested() || !talk.caller_there()) {
      talk.log("the caller has gone");
      return kExitOk;
    }
    talk.clear();
    talk.say("");
    if (code == 127) {
      talk.say("The door " + program + " could not be started.");
      return kExitFailed;
    }
    talk.say("The door has ended (exit code " + std::to_string(code) + "). RA now reads " +
             ttmp_name + ":");
    record = read_caller(exitinfo, error);  // the door wrote it back
    if (!record) {
      talk.say(error);
      return kExitFailed;
    }
    const CallerRecord before = *record;
    auto bytes = read_whole_file(ttmp);
    // What the door logged says why it ended as it did (a refusal, an error).
    for (const std::string& why : door_log) talk.say("  The door wrote in RA's log: " + why);
    // No time left: the door ended the call in its farewell box.
    if (record->time_limit() == 0 || record->time_limit() > 60000)
      talk.say(
          "  The caller's time for today is up: the door said so in its farewell box "
          "(\"TimeLimit exceeded. Byebye\") and ended the call.");
    if (!bytes) talk.say("  The door left no " + ttmp_name + ".");
    RaOutcome outcome = carry_out_hand_off(bytes.value_or(std::string()), *record);
    for (const RaStep& step : outcome.steps) {
      talk.say("  " + step.words);
      if (!step.text_file.empty()) FILE_LOCAL::show_text_file(layout, step.text_file, talk);
    }
    if (outcome.end == RaOutcome::End::log_off) {
      talk.say("The caller has left: the call is over.");
      talk.log("logged off");
      return kExitOk;
    }
    if (outcome.menu != menu) {
      auto target =
          read_whole_file(host_path(layout, std::string(kDemoMenuDir) + outcome.menu + ".MNU"));
      if (!target || !menu_runs_door(*target)) {
        talk.say(target
                     ? "  RA would show its own menu " + outcome.menu +
                           " there; the door does not run in it, so play goes back to " + menu + "."
                     : "  RA has no menu file " + outcome.menu + ".MNU and stays in " + menu + ".");
        *record = before;
      }
    }
    if (!write_caller(exitinfo, *record, error)) {
      talk.say(error);
      return kExitFailed;
    }
    talk.say("  RA's menu stack in EXITINFO.BBS: " + menu_stack_text(*record));
    talk.log("goes to " + current_menu(*record));
    if (!talk.go_on("Press Enter to run the door again in " + current_menu(*record) +
                    ", or Esc or q to leave.")) {
      talk.say("The caller leaves.");
      return kExitOk;
    }
  }
  return kExitOk;
}

}  // namespace setup

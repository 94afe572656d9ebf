#include "term/show_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "door.h"
#include "platform/end_exceptions.h"
#include "platform/scope_exit.h"
#include "term/door_device.h"
#include "term/fossil.h"
#include "term/idle_wait.h"
#include "term/keys.h"
#include "term/sauce.h"
#include "term/std_output.h"
#include "term/text_codes.h"
#include "term/utils.h"

namespace term {

namespace {
namespace FILE_LOCAL {

constexpr int kNestLimit = 8;

constexpr size_t kNameLimit = 255;
constexpr size_t kPromptLimit = 80;
constexpr size_t kChunkSize = 128;
// A screen length that leaves no line for text before the prompt.
constexpr uint16_t kFallbackScreenLength = 24;
// How often the wait for the caller's output looks again at the most (the
// line taking more wakes it sooner).
constexpr int kDrainPollMs = 55;

// One attempt of the search: an opened file takes the place of the one held.
bool try_open(Door& door, const std::string& path, platform::DosFile& held) {
  auto opened = door.fs.open(path, platform::Access::read, platform::Share::deny_write);
  if (!opened) return false;
  held = std::move(opened.file);
  return true;
}

// The variant search. The file of the last successful attempt is the one
// shown, even when a later attempt reset the search.
platform::DosFile find_screen_file(Door& door, const std::string& name) {
  platform::DosFile held;
  if (name.find_first_of("\\/.") != std::string::npos) {
    try_open(door, name, held);
    return held;
  }
  const bool rip = door.record.rip_mode();
  const bool avatar = door.call.avatar_mode;
  const bool ansi = door.call.ansi_mode;
  auto attempt = [&](const std::string& dir, const char* ext) {
    return try_open(door, dir + name + ext, held);
  };

  // The language's own directory: a RIP or plain caller's variant replaces
  // the .VOK file, and its absence sends the search on.
  const std::string language_dir =
      with_backslash(door.hooks.language_text_dir ? door.hooks.language_text_dir(door) : "");
  bool found = attempt(language_dir, ".VOK");
  if (rip) found = attempt(language_dir, ".RIP");
  if (avatar && !found) found = attempt(language_dir, ".AVT");
  if (ansi && !found) found = attempt(language_dir, ".ANS");
  if ((!ansi && !avatar) || !found) found = attempt(language_dir, ".ASC");

  const std::string others[] = {door.layer.home_dir, std::string(),
                                with_backslash(door.config.text_path())};
  for (const std::string& dir : others) {
    if (found) break;
    found = attempt(dir, ".VOK");
    if (avatar && !found) found = attempt(dir, ".AVT");
    if (ansi && !found) found = attempt(dir, ".ANS");
    if (!found) found = attempt(dir, ".ASC");
  }
  if (!found) attempt(std::string(), "");
  return held;
}

// Puts the display state back however the display ends. A read error or a
// hang-up inside it must not leave the rest of the program's output swallowed.
class DisplayScope {
 public:
  DisplayScope(Door& door, bool nested) : door_(door), nested_(nested) {}
  DisplayScope(const DisplayScope&) = delete;
  DisplayScope& operator=(const DisplayScope&) = delete;
  ~DisplayScope() {
    door_.display.display_running = nested_;
    if (abortable_ && !nested_) door_.device.abort = {};
  }
  void abortable_started() { abortable_ = true; }

 private:
  Door& door_;
  bool nested_;
  bool abortable_ = false;
};

// The file is read in large blocks but handed out a chunk at a time: the
// abort keys are looked at between chunks.
class ChunkReader {
 public:
  // Reads no further than the file's first `length` bytes; `head`, when
  // given, holds them all already (a short file read whole for its end).
  ChunkReader(platform::DosFile& file, uint64_t length, std::string_view head = {})
      : file_(file), left_(length) {
    if (head.empty() || head.size() < length) return;
    block_.reset(new char[kBlockSize]);
    filled_ = static_cast<size_t>(length);
    std::memcpy(block_.get(), head.data(), filled_);
    left_ = 0;
  }

  // Up to one chunk of the file, valid until the next call; at_end once the
  // file has nothing more.
  std::string_view next(bool& at_end) {
    while (filled_ - pos_ < kChunkSize && !file_end_) fill();
    size_t take = std::min(kChunkSize, filled_ - pos_);
    std::string_view chunk(block_.get() + pos_, take);
    pos_ += take;
    if (take < kChunkSize) at_end = true;
    return chunk;
  }

 private:
  static constexpr size_t kBlockSize = size_t{64} * 1024;

  // What is left of a chunk moves to the front and the block fills up
  // behind it. The block is not zeroed: a short screen touches only the
  // memory its bytes take.
  void fill() {
    if (!block_) block_.reset(new char[kBlockSize]);
    std::memmove(block_.get(), block_.get() + pos_, filled_ - pos_);
    filled_ -= pos_;
    pos_ = 0;
    const size_t room = static_cast<size_t>(std::min<uint64_t>(kBlockSize - filled_, left_));
    long n = room == 0 ? 0 : file_.read(block_.get() + filled_, room);
    if (n < 0) {
      file_end_ = true;
      platform::run_time_error(platform::kRunTimeReadError);
      return;
    }
    filled_ += static_cast<size_t>(n);
    left_ -= static_cast<uint64_t>(n);
    if (n == 0) file_end_ = true;
  }

  platform::DosFile& file_;
  std::unique_ptr<char[]> block_;
  size_t pos_ = 0, filled_ = 0;
  uint64_t left_;
  bool file_end_ = false;
};

// The bytes of a screen file that are its text: a SAUCE record at its end,
// with its comments and the Ctrl-Z before them, is neither sent nor shown.
// A file no longer than the end looked at is read once: head keeps it.
struct ScreenText {
  uint64_t length = UINT64_MAX;
  std::string head;
};
ScreenText screen_text(platform::DosFile& file) {
  ScreenText text;
  // Too short for a record (or a size the system does not know): read to the
  // end, and the reads find out what is wrong.
  const std::optional<uint64_t> size = file.size();
  if (!size || *size < kSauceRecordSize) return text;
  std::string tail(static_cast<size_t>(std::min<uint64_t>(*size, kSauceTailMost)), '\0');
  const long n = file.read_at(*size - tail.size(), tail.data(), tail.size());
  text.length = *size;
  if (n != static_cast<long>(tail.size())) return text;
  text.length = sauce_text_length(tail, *size);
  if (tail.size() == *size) text.head = std::move(tail);
  return text;
}

uint16_t usable_screen_length(const Door& door) {
  uint16_t length = door.record.screen_length();
  return length < 2 ? kFallbackScreenLength : length;
}

// Where the caller's cursor is believed to be, for the more prompt's count.
struct PageCount {
  int line = 1;
  int column = 1;

  void take(uint8_t byte) {
    if (column == 80) {
      ++line;
      column = 0;
      return;
    }
    switch (byte) {
      case 7:
        break;
      case 8:
        if (column > 1) --column;
        break;
      case 10:
        ++line;
        break;
      case 12:
        line = 0;
        column = 0;
        break;
      case 13:
        column = 1;
        break;
      default:
        ++column;
    }
  }
};

enum class MoreAnswer { next_page, stop, non_stop };

// Shows the more prompt, waits for one of its answers and takes the prompt
// off the screen again.
MoreAnswer ask_more(Door& door, const std::string& prompt) {
  const uint8_t kept = door.screen.attribute;
  std_write(door, "`A7:");
  std_write(door, prompt.size() > 4 ? prompt.substr(4) : std::string());

  auto answer_key = [&](size_t i) -> std::optional<uint8_t> {
    if (i >= prompt.size()) return std::nullopt;
    return upcase_char(static_cast<uint8_t>(prompt[i]));
  };
  MoreAnswer answer;
  for (;;) {
    uint8_t k = upcase_char(read_key(door));
    if (k == 0) read_key(door);
    if (k == 13 || k == answer_key(0)) {
      answer = MoreAnswer::next_page;
      break;
    }
    if (k == answer_key(1)) {
      answer = MoreAnswer::stop;
      break;
    }
    if (k == answer_key(2)) {
      answer = MoreAnswer::non_stop;
      break;
    }
  }

  std_write(door, "`A" + int_to_str(kept) + ":");
  std::string erase;
  for (size_t i = 4; i < prompt.size(); ++i) erase += "\b \b";
  std_write(door, erase);
  return answer;
}

// Lets the caller's screen catch up before the keys typed meanwhile are
// looked at. An abort key ends the wait early; a stalled line holds it no
// longer than a drain may take.
void wait_caller_output(Door& door, bool abortable) {
  const uint64_t until = door.dev.clock->monotonic_ms() + kDrainLimitMs;
  for (;;) {
    // Queued output goes to the line first: only what it has not taken is waited for.
    if (door.dev.link && door.link.fossil_port != kNoPort) door.dev.link->flush();
    if (!carrier_detected(door) || (fossil_status(door) & kStatusOutputEmpty)) return;
    if (abortable) {
      if (abort_requested(door)) return;
    } else {
      poll_input(door);
    }
    if (door.dev.clock->monotonic_ms() >= until) return;
    idle_wait(door, kDrainPollMs);
  }
}

// The end of an outer display: which key ended it, and every other key
// typed meanwhile dropped.
uint8_t finish_display(Door& door, bool abortable) {
  uint8_t result = kShowDone;
  if (abortable && abort_requested(door)) result = wait_abort_key(door);
  wait_caller_output(door, abortable);
  if (abort_requested(door)) result = wait_abort_key(door);
  start_abortable(door, "");
  flush_input(door);
  // A sysop's Ctrl-A or Ctrl-B must not read as "no file" or "stopped".
  if (result == kShowNotFound || result == kShowStopped) result = kShowDone;
  return result;
}

}  // namespace FILE_LOCAL
}  // namespace

uint8_t show_file(Door& door, std::string_view name, std::string_view abort_keys, bool more) {
  DisplayState& ds = door.display;
  // A file that names itself (or a ring of files) would nest without end.
  if (ds.depth >= FILE_LOCAL::kNestLimit) return kShowNotFound;
  ++ds.depth;
  const platform::ScopeExit depth([&ds] { --ds.depth; });
  const bool nested = ds.display_running;
  ds.display_running = true;
  ds.display_more = more;
  FILE_LOCAL::DisplayScope scope(door, nested);

  platform::DosFile file =
      FILE_LOCAL::find_screen_file(door, std::string(name.substr(0, FILE_LOCAL::kNameLimit)));
  if (!file.is_open()) return kShowNotFound;

  const std::string prompt = language_prompt(door, kMorePrompt).substr(0, FILE_LOCAL::kPromptLimit);
  const std::string keys(abort_keys.substr(0, FILE_LOCAL::kNameLimit));
  if (!nested) {
    start_abortable(door, keys);
    scope.abortable_started();
  }

  const int screen_length = FILE_LOCAL::usable_screen_length(door);
  FILE_LOCAL::PageCount count;
  const FILE_LOCAL::ScreenText text = FILE_LOCAL::screen_text(file);
  FILE_LOCAL::ChunkReader reader(file, text.length, text.head);
  std::string chunk;
  bool at_end = false;
  for (;;) {
    if (at_end && chunk.empty()) break;
    if (!keys.empty() && abort_requested(door)) break;
    if (chunk.empty()) chunk.assign(reader.next(at_end));
    if (!more) {
      std_write(door, chunk);
      chunk.clear();
      continue;
    }
    size_t looked = 0;
    while (looked < chunk.size() && count.line < screen_length)
      count.take(static_cast<uint8_t>(chunk[looked++]));
    std_write(door, std::string_view(chunk).substr(0, looked));
    chunk.erase(0, looked);
    if (count.line != screen_length) continue;
    switch (FILE_LOCAL::ask_more(door, prompt)) {
      case FILE_LOCAL::MoreAnswer::next_page:
        count.line = 1;
        break;
      case FILE_LOCAL::MoreAnswer::non_stop:
        more = false;
        break;
      case FILE_LOCAL::MoreAnswer::stop:
        file.close();
        if (!nested) {
          start_abortable(door, "");
          flush_input(door);
        }
        return kShowStopped;
    }
  }
  file.close();
  if (nested) return kShowDone;
  return FILE_LOCAL::finish_display(door, !keys.empty());
}

}  // namespace term

// The caller's side of the door: the output pipeline, the caller's keys and
// the screen file display.
#include <algorithm>
#include <string>

#include "bbs/call_watch.h"
#include "bbs/language_state.h"
#include "bbs/status_line.h"
#include "door.h"
#include "harness.h"
#include "targets.h"
#include "term/door_device.h"
#include "term/idle_wait.h"
#include "term/keys.h"
#include "term/local_echo.h"
#include "term/show_file.h"
#include "term/text_codes.h"

namespace fuzz {
namespace {
namespace FILE_LOCAL {

using support::Terminal;

Terminal terminal_of(uint8_t flags) {
  static constexpr Terminal kTerminals[] = {Terminal::plain, Terminal::ansi, Terminal::avatar};
  return kTerminals[flags % 3];
}

int count_on_screen(const Door& door, uint8_t ch) {
  int n = 0;
  for (int r = 1; r <= platform::TextScreen::kRows; ++r)
    for (int c = 1; c <= platform::TextScreen::kColumns; ++c) n += door.screen.at(c, r).ch == ch;
  return n;
}

// Clears the whole local screen and leaves window, cursor and colour as they were.
void wipe_screen(Door& door) {
  platform::TextScreen& s = door.screen;
  const int l = s.window_left(), t = s.window_top(), r = s.window_right(), b = s.window_bottom();
  const int column = s.cursor_column(), row = s.cursor_row();
  s.set_window(1, 1, platform::TextScreen::kColumns, platform::TextScreen::kRows);
  s.clear();
  s.set_window(l, t, r, b);
  s.set_cursor_absolute(column, row);
}

bool same_screen(const platform::TextScreen& a, const platform::TextScreen& b) {
  for (int r = 1; r <= platform::TextScreen::kRows; ++r)
    for (int c = 1; c <= platform::TextScreen::kColumns; ++c)
      if (!(a.at(c, r) == b.at(c, r))) return false;
  return true;
}

}  // namespace FILE_LOCAL
}  // namespace

// Flags byte: terminal (plain, ANSI, AVATAR), Ctrl-X commands on, a status
// page shown; then up to eight writes, split at kPartMark.
void fuzz_output(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const uint8_t flags = data[0];
  const FileTree tree = file_tree("output");
  auto t = started_file_door(tree, FILE_LOCAL::terminal_of(flags));
  Door& door = **t;
  // Someone must end a Ctrl-A wait: a few Enters, then the inactivity cut.
  bbs::install_default_watch_handlers(door);
  t->link->arrive(std::string(64, '\r'));
  if (flags & 0x04) door.config.bytes[1496] = 1;
  if (flags & 0x08) bbs::show_status_page(door, 1 + (flags >> 4) % 9);

  const auto writes = parts(as_text(data + 1, size - 1), 8);
  const bool ran = runs_to_end([&] {
    for (std::string_view text : writes) {
      term::door_write(door, text);
      check_screen(door);
    }
  });
  check_screen(door);
  if (!ran) return;

  // Whatever the input left open, it cannot swallow the output for good: a
  // Ctrl-K "!" file name or a Ctrl-X command runs to its "|", every other
  // code or AVATAR command ends within 260 bytes, after which plain text shows.
  FILE_LOCAL::wipe_screen(door);
  const int before = FILE_LOCAL::count_on_screen(door, 'q');
  const std::string tail = std::string(300, 'q') + "|" + std::string(300, 'q');
  if (!runs_to_end([&] { term::door_write(door, tail); })) return;
  check_screen(door);
  check(FILE_LOCAL::count_on_screen(door, 'q') > before, "plain text shows again after any input");
  check(term::avatar_filter_idle(door), "no AVATAR command left open after plain text");
}

// Flags byte: the caller (ANSI or AVATAR; in UTF-8, of the xterm kind), a
// window, the cuts; then the bytes, text codes off. Written whole, in pieces
// cut anywhere and a byte at a time, they send and draw the same: the run
// paths of the pipeline agree with its byte-wise one.
void fuzz_output_cuts(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const uint8_t flags = data[0];
  const std::string_view in = as_text(data + 1, size - 1);
  auto door_of = [flags] {
    auto t =
        support::make_started_door(flags & 1 ? support::Terminal::avatar : support::Terminal::ansi);
    t->link->utf8 = (flags & 2) != 0;
    Door& door = **t;
    door.codes.text_codes_enabled = door.codes.control_codes_enabled = false;
    if (flags & 4) door.screen.set_window(10, 5, 60, 20);
    return t;
  };
  auto whole = door_of(), cut = door_of(), single = door_of();
  const bool ran = runs_to_end([&] { term::door_write(**whole, in); }) && runs_to_end([&] {
                     uint32_t state = flags >> 3;
                     for (size_t at = 0; at < in.size();) {
                       state = state * 1103515245u + 12345u;
                       const size_t n = 1 + (state >> 16) % 64;
                       term::door_write(**cut, in.substr(at, n));
                       at += n;
                     }
                   }) &&
                   runs_to_end([&] {
                     for (size_t at = 0; at < in.size(); ++at)
                       term::door_write(**single, in.substr(at, 1));
                   });
  if (!ran) return;
  for (auto* other : {&cut, &single}) {
    const Door& a = **whole;
    const Door& b = ***other;
    check(whole->link->sent == (*other)->link->sent, "the same bytes sent however the writes cut");
    check(FILE_LOCAL::same_screen(a.screen, b.screen), "the same screen however the writes cut");
    check(a.screen.cursor_column() == b.screen.cursor_column() &&
              a.screen.cursor_row() == b.screen.cursor_row(),
          "the same cursor however the writes cut");
    check(
        a.screen.attribute == b.screen.attribute && a.term.sent_attribute == b.term.sent_attribute,
        "the same colour however the writes cut");
    check(a.term.wrap_in_doubt == b.term.wrap_in_doubt, "the same wrap however the writes cut");
  }
}

// Chunks of the caller's bytes: [delay in 10 ms][length][bytes]; the flags
// byte before them may drop the carrier after the last chunk.
void fuzz_caller_keys(const uint8_t* data, size_t size) {
  if (size == 0) return;
  auto t = support::make_started_door(FILE_LOCAL::Terminal::ansi);
  Door& door = **t;
  uint64_t at_ms = 0;
  size_t sent = 0;
  for (size_t i = 1; i + 1 < size;) {
    at_ms += 10u * data[i];
    const size_t n = std::min<size_t>(data[i + 1], size - i - 2);
    t->link->arrive(std::string(reinterpret_cast<const char*>(data + i + 2), n), at_ms);
    sent += n;
    i += 2 + n;
  }
  if (data[0] & 1) t->link->drop_carrier_at(at_ms + 1);

  size_t keys = 0;
  bool scan_next = false;  // the key before was the 0 of an extended key
  runs_to_end([&] {
    for (;;) {
      if (term::poll_input(door)) {
        const bool first = !scan_next;
        const uint8_t k = term::read_key(door);
        ++keys;
        scan_next = first && k == 0;
        if (scan_next)
          check(!door.keys.remote_keys.empty(), "the caller's 0 always comes with its scan code");
        check(door.keys.remote_keys.size() <= term::kKeyBufferLimit + 3, "key buffer bounded");
        continue;
      }
      if (term::input_pending(door)) continue;
      const uint64_t next = t->link->next_event_ms();
      const uint64_t now = door.dev.clock->monotonic_ms();
      if (next == UINT64_MAX) break;
      term::idle_wait(door, static_cast<int>(std::max<uint64_t>(next - now, 1)));
    }
  });
  check(keys <= 3 * sent, "at most three keys per byte");
  // The waits for the rest of an ESC sequence are bounded.
  check(door.dev.clock->monotonic_ms() <= at_ms + term::kEscWaitMs + term::kCsiWaitMs + 1000,
        "no key wait outlasts its deadline");
}

// Flags byte: terminal, more prompt, abort keys, the file's extension and the
// caller's screen length; then the screen file | what the caller types | a
// second file, C:\TEXT\OTHER.ASC, for Ctrl-K "!".
void fuzz_show_file(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const uint8_t flags = data[0];
  const auto in = parts(as_text(data + 1, size - 1), 3);
  const FileTree tree = file_tree("show_file");
  write_file(tree.host("TEXT/OTHER.ASC"), in[2]);
  static constexpr const char* kExtensions[] = {".ANS", ".AVT", ".ASC", ".VOK"};
  // The plain variant too, which every terminal falls back on.
  write_file(tree.host(std::string("TEXT/FUZZ") + kExtensions[(flags >> 4) & 3]), in[0]);
  write_file(tree.host("TEXT/FUZZ.ASC"), in[0]);

  auto t = started_file_door(tree, FILE_LOCAL::terminal_of(flags));
  Door& door = **t;
  bbs::install_default_watch_handlers(door);
  static constexpr uint16_t kLengths[] = {0, 5, 24, 1};
  door.record.set_screen_length(kLengths[flags >> 6]);
  door.lang->record.set_text_path("C:\\TEXT");
  show_scratch_files(door);
  t->link->arrive(std::string(in[1]));

  const bool more = flags & 0x04;
  const std::string_view abort_keys = flags & 0x08 ? "sS" : "";
  uint8_t result = 0;
  const bool ran = runs_to_end([&] { result = term::show_file(door, "FUZZ", abort_keys, more); });
  check_screen(door);
  if (!ran) return;
  check(result != term::kShowNotFound, "the file is there");
  check(!door.display.display_running, "the display is over");
  check(door.device.abort.keys.empty() && !door.device.abort.aborted, "no abort keys left behind");
}

}  // namespace fuzz

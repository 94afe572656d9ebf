#include "bbs/hot_keys.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "bbs/call_watch.h"
#include "bbs/call_watch_state.h"
#include "bbs/hot_key_state.h"
#include "bbs/language.h"
#include "bbs/limits.h"
#include "bbs/node_files.h"
#include "bbs/program_run.h"
#include "bbs/status_line.h"
#include "bbs/system_log.h"
#include "door.h"
#include "platform/control_chars.h"
#include "platform/end_exceptions.h"
#include "platform/pc_keys.h"
#include "platform/scope_exit.h"
#include "term/door_device.h"
#include "term/fossil.h"
#include "term/show_file.h"
#include "term/std_output.h"
#include "term/terminal.h"
#include "term/utils.h"

namespace bbs {
namespace {
namespace FILE_LOCAL {

using ctl::kBackspace, ctl::kEnter, ctl::kEsc;

// How often a prompt waiting for the sysop looks for a hang-up signal.
constexpr int kSignalLookMs = 1000;

// The next ordinary key from the sysop's keyboard alone; extended keys are
// passed over whole. Nothing else runs meanwhile, except that a hang-up
// signal still ends the call: the BBS does not wait long after sending it.
uint8_t read_local_key(Door& door) {
  platform::LocalKeyboard* kb = door.dev.keyboard.get();
  for (;;) {
    if (!kb) return kEsc;
    while (!kb->key_pressed()) {
      if (hangup_signalled(door)) carrier_lost(door);
      if (door.dev.link && door.link.fossil_port != term::kNoPort) door.dev.link->flush();
      if (door.dev.view) door.dev.view->render(door.screen);
      if (!door.dev.waiter) return kEsc;
      door.dev.waiter->watch(nullptr, kb);
      door.dev.waiter->wait(kSignalLookMs);
    }
    uint8_t k = kb->read_key();
    if (k != 0) return k;
    kb->read_key();
  }
}

// Characters line noise never sends: AVATAR commands, flow control, clear
// screens, text codes, and Ctrl-X, which would take the output after it as a
// command to run.
constexpr std::array<uint8_t, 12> kNoNoise{ctl::kCtrlA, ctl::kCtrlF, ctl::kCtrlK, ctl::kFormFeed,
                                           ctl::kCtrlQ, ctl::kCtrlS, ctl::kCtrlV, ctl::kCtrlW,
                                           ctl::kCtrlX, ctl::kCtrlY, ctl::kCtrlZ, ctl::kBacktick};

template <int N>
void hk_alt_f(Door& door) {
  hk_sysop_command(door, N);
}

template <int... N>
void install_alt_f(Door& door, std::integer_sequence<int, N...>) {
  ((door.hot->hot_key_table[pc_key::alt_function_key(N + 1)] = hk_alt_f<N + 1>), ...);
}

}  // namespace FILE_LOCAL
}  // namespace

void install_door_hot_keys(Door& door) {
  auto& table = door.hot->hot_key_table;
  table[pc_key::kAltQ] = hk_quit;
  table[pc_key::kAltO] = hk_paging;
  table[pc_key::kAltS] = hk_security;
  table[pc_key::kAltG] = hk_line_noise;
  table[pc_key::kAltH] = hk_hang_up;
  table[pc_key::kAltJ] = hk_dos_shell;
  table[pc_key::kAltL] = hk_lock_out;
  table[pc_key::kAltN] = hk_sysop_next;
  table[pc_key::kUp] = hk_more_time;
  table[pc_key::kDown] = hk_less_time;
  FILE_LOCAL::install_alt_f(door, std::make_integer_sequence<int, 10>{});
}

void hk_quit(Door&) { platform::end_program(0); }

void hk_hang_up(Door& door) {
  if (door.call.local_mode) platform::end_program(0);
  // The call watch finds the carrier gone and ends the call.
  term::set_dtr(door, false);
}

void hk_lock_out(Door& door) {
  door.record.set_security(0);
  if (!door.call.local_mode) term::purge_output(door);
  term::start_abortable(door, "");
  term::std_write(door, "`a255:`a7:");
  term::clear_screen(door);
  if (term::show_file(door, "LockOut", "", false) == term::kShowNotFound)
    term::std_writeln(door, prompt_text(door, prompt::kAccessSuspended));
  log_line(door, "User disconnected after lockout message.");
  term::wait_output_drained(door);
  adjust_time(door, -static_cast<int>(door.record.time_limit()));
  term::set_dtr(door, false);
  platform::end_program(0);
}

void hk_sysop_next(Door& door) {
  door.record.set_sysop_next(!door.record.sysop_next());
  if (!door.call.sysop_busy) redraw_status_page(door, 1);
}

void hk_more_time(Door& door) {
  adjust_time(door, 1);
  if (!door.call.sysop_busy) show_status_page(door, 1);
}

void hk_less_time(Door& door) {
  // Once the time is up (the farewell box is up) there is no minute to take:
  // taking one would wrap the count and end the call under the box.
  if (door.record.time_limit() == 0) return;
  door.watch->minute_ticks = static_cast<uint16_t>(platform::kTicksPerMinute);
  if (!door.call.sysop_busy) show_status_page(door, 1);
  call_watch_step(door);
}

void hk_paging(Door& door) {
  if (door.call.sysop_busy) return;
  if (door.dev.speaker) door.dev.speaker->silence();
  // The sysop must see the prompt, also where the page hides the rows.
  const LentStatusRows lent = reveal_status_rows(door);
  put_status_row(door, 24, "Paging options: Paging Hours/Off/oN. (H/O/N)");
  put_status_row(door, 25, "");
  static constexpr std::string_view kChoices = "HON";
  for (;;) {
    uint8_t k = term::upcase_char(FILE_LOCAL::read_local_key(door));
    if (k == FILE_LOCAL::kEsc) break;
    size_t choice = kChoices.find(static_cast<char>(k));
    if (choice == std::string_view::npos) continue;
    write_paging_status(door, static_cast<int>(choice) + 1);
    break;
  }
  restore_status_rows(door, lent);
}

void hk_security(Door& door) {
  if (door.call.sysop_busy) return;
  uint8_t saved = door.screen.attribute;
  const LentStatusRows lent = reveal_status_rows(door);
  put_status_row(door, 25, "");
  uint32_t v = door.record.security();
  bool first = true;
  uint8_t k = 0;
  do {
    put_status_row(door, 24, "Enter new security: " + std::to_string(v) + "_");
    do {
      k = FILE_LOCAL::read_local_key(door);
    } while (k != FILE_LOCAL::kBackspace && k != FILE_LOCAL::kEnter && k != FILE_LOCAL::kEsc &&
             (k < '0' || k > '9'));
    // Typing replaces the old value.
    if (first && k != FILE_LOCAL::kBackspace && k != FILE_LOCAL::kEnter) v = 0;
    first = false;
    if (k == FILE_LOCAL::kBackspace) {
      v /= 10;
    } else if (k >= '0' && k <= '9') {
      uint32_t next = 10 * v + (k - '0');
      if (next <= 65535) v = next;
    }
  } while (k != FILE_LOCAL::kEnter && k != FILE_LOCAL::kEsc);
  if (k == FILE_LOCAL::kEnter) apply_security_level(door, static_cast<uint16_t>(v));
  restore_status_rows(door, lent);
  door.screen.attribute = saved;
}

uint8_t line_noise_char(Door& door) {
  auto& rng = door.hot->noise;
  if (!door.hot->noise_seeded) {
    rng.seed(static_cast<uint32_t>(door.dev.clock->monotonic_ms() + door.dev.clock->ticks()));
    door.hot->noise_seeded = true;
  }
  auto draw = [&] { return static_cast<uint8_t>(rng() % 255); };
  for (;;) {
    uint8_t c = draw();
    if (c > 32) c = draw();
    if (c > 32) c = draw();
    if (std::find(FILE_LOCAL::kNoNoise.begin(), FILE_LOCAL::kNoNoise.end(), c) ==
        FILE_LOCAL::kNoNoise.end())
      return c;
  }
}

void hk_line_noise(Door& door) {
  std::string noise;
  for (int i = 0; i < 51; ++i) noise.push_back(static_cast<char>(line_noise_char(door)));
  term::std_write(door, noise);
}

void hk_dos_shell(Door& door) {
  const bool sysop_only = door.link.sysop_only;
  door.link.sysop_only = false;
  term::std_write(door, door.layer.shell_start_text);
  term::ScreenSave screen = term::save_screen(door, 1, 1, 80, 25);
  show_status_page(door, kHiddenPage);
  door.screen.clear();
  // A call lost in the shell gives RA back the page shown before it.
  const int unwinding = std::uncaught_exceptions();
  platform::ScopeExit page_back([&] {
    if (std::uncaught_exceptions() > unwinding) door.record.set_status_line(screen.status_page);
  });
  run_program(door, door.config.shell_swap() ? "*C*M" : "*C");
  term::restore_screen(door, screen);
  term::std_write(door, door.layer.shell_end_text);
  door.link.sysop_only = sysop_only;
}

void hk_sysop_command(Door& door, int n) {
  std::string command = term::trim_blanks(door.config.alt_f_command(n));
  if (command.empty() || command[0] == '?') return;
  if (command[0] == '#') {
    term::show_file(door, command.substr(1), "sS", true);
    return;
  }
  term::clear_screen(door);
  term::std_writeln(door, prompt_text(door, prompt::kRunningSysopCommand));
  run_program(door, command);
}

}  // namespace bbs

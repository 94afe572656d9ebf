#include "preview.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include "bbs/language_state.h"
#include "bbs/settings.h"
#include "demo.h"
#include "door.h"
#include "door/make_door.h"
#include "door/menu_preview.h"
#include "platform/cp437.h"
#include "platform/end_exceptions.h"
#include "platform/linux/screen_render.h"
#include "records/bytes.h"
#include "term/door_device.h"
#include "term/idle_wait.h"
#include "term/show_file.h"
#include "term/utils.h"
#include "text_helpers.h"

namespace setup {

namespace {
namespace FILE_LOCAL {

// Nobody sits at a preview: whenever the door waits, Enter is pressed, so a
// screen that pauses for a key (Ctrl-A, the more prompt) goes on at once. A
// screen that keeps asking for keys Enter does not answer is cut short.
class PreviewKeyboard : public platform::LocalKeyboard {
 public:
  static constexpr int kMaxKeys = 64;
  void offer_enter() { pending_ = true; }
  bool key_pressed() override { return pending_; }
  uint8_t read_key() override {
    if (!pending_) return 0;
    pending_ = false;
    if (++taken_ > kMaxKeys) throw platform::ProgramEnd{0};
    return '\r';
  }
  uint8_t shift_state() override { return 0; }
  int poll_fd() const override { return -1; }

 private:
  bool pending_ = false;
  int taken_ = 0;
};

// Nobody watches a preview's pauses either: a timed wait (Ctrl-W in a screen,
// a pause of the door's) takes no time, the clock moves on by it instead.
// The time of day stays the real one for the text codes that show it.
class PreviewClock : public platform::Clock {
 public:
  PreviewClock() : real_(platform::make_system_clock()), start_ticks_(real_->ticks()) {}
  uint32_t ticks() override {
    return (start_ticks_ + platform::ticks_for_ms_of_day(elapsed_ms_)) % platform::kTicksPerDay;
  }
  platform::LocalTime now() override { return real_->now(); }
  uint64_t monotonic_ms() override { return elapsed_ms_; }
  void advance_ms(int ms) { elapsed_ms_ += static_cast<uint64_t>(std::max(ms, 1)); }

 private:
  std::unique_ptr<platform::Clock> real_;
  uint32_t start_ticks_;
  uint64_t elapsed_ms_ = 0;
};

class PreviewWaiter : public platform::Waiter {
 public:
  PreviewWaiter(PreviewKeyboard& keyboard, PreviewClock& clock)
      : keyboard_(keyboard), clock_(clock) {}
  void watch(platform::SerialLink*, platform::LocalKeyboard*) override {}
  // Only a wait for a key gets one: a timed pause answered with Enter would
  // hand the door a key at every pause and use up the keys a screen may take.
  void wait(int timeout_ms) override {
    if (timeout_ms >= term::kNothingDue)
      keyboard_.offer_enter();
    else
      clock_.advance_ms(timeout_ms);
  }

 private:
  PreviewKeyboard& keyboard_;
  PreviewClock& clock_;
};

// A door as start-up leaves it for a local call, without a caller's line: its
// output passes the whole pipeline and lands on the text screen only.
std::unique_ptr<Door> headless_door(const PreviewOptions& options, std::ostream& console) {
  auto door = door::make_door();
  door->fs = platform::DosFs(options.drives);
  auto clock = std::make_unique<PreviewClock>();
  auto keyboard = std::make_unique<PreviewKeyboard>();
  door->dev.waiter = std::make_unique<PreviewWaiter>(*keyboard, *clock);
  door->dev.clock = std::move(clock);
  door->dev.keyboard = std::move(keyboard);
  door->dev.speaker = std::make_unique<platform::SilentSpeaker>();
  door->dev.console_out = [&console](std::string_view text) { console << text; };
  const std::string home = with_slash(options.door_dir);
  door->settings->home = home;
  door->layer.home_dir = home;
  door->layer.start_dir = home;
  door::set_menu_home(*door, home);
  if (options.ra_dir) {
    const std::string ra = with_slash(*options.ra_dir);
    door->layer.ra_dir = ra;
    if (auto config =
            door->fs.open(ra + "CONFIG.RA", platform::Access::read, platform::Share::deny_write))
      // A short or failed read leaves the defaults: the preview still draws.
      static_cast<void>(config.file.read(door->config.bytes.data(), door->config.bytes.size()));
    // The caller's language (the first) has its text directory searched first.
    if (auto languages =
            door->fs.open(ra + "LANGUAGE.RA", platform::Access::read, platform::Share::deny_write))
      static_cast<void>(
          languages.file.read(door->lang->record.bytes.data(), door->lang->record.bytes.size()));
  }
  CallerRecord& r = door->record;
  r.set_user_name(kDemoCaller);  // the demo's, so that both greet the same
  r.set_location("Loopback");
  r.set_security(100);
  r.set_time_limit(60);
  r.set_screen_length(24);
  r.set_attribute(8);
  r.set_status_line(10);
  door->call.local_mode = true;
  door->call.ansi_mode = true;
  door->call.exitinfo_loaded = false;
  door->call.door_started = true;
  // No caller's time runs out in a preview: the call watch has nothing due, so
  // a wait with no deadline is a wait for a key.
  door->call.time_frozen = true;
  // A preview runs nothing: a screen's Ctrl-X command would run on the BBS
  // (the door puts its screen back afterwards, so the picture is the same).
  door->hooks.run_program = nullptr;
  term::install_door_device(*door);
  door->screen.attribute = 7;
  door->term.sent_attribute = 7;
  door->screen.clear();
  return door;
}

}  // namespace FILE_LOCAL
}  // namespace

PreviewResult preview_menu(const PreviewOptions& options) {
  PreviewResult result;
  std::ostringstream console;
  std::unique_ptr<Door> door = FILE_LOCAL::headless_door(options, console);
  try {
    door::MenuLoadResult loaded =
        door::load_menu_for_preview(*door, term::upcase_string(options.menu));
    if (!loaded) {
      // The door's own words stay as they are; ours name this tool.
      using Status = door::MenuLoadResult::Status;
      const std::string menu = term::upcase_string(options.menu);
      result.error =
          loaded.status == Status::no_record
              ? "TAVISEL.DAT has no menu " + menu + " (the door says \"" + loaded.message +
                    "\"): add it to the description and write it with tavisel-setup compile"
          : loaded.status == Status::no_file
              ? "there is no TAVISEL.DAT in " + options.door_dir +
                    ": write it with tavisel-setup compile (the door says \"" + loaded.message +
                    "\")"
              : loaded.message;
      return result;
    }
    const std::string screen_file = door::menu_screen_file(*door);
    if (term::show_file(*door, screen_file, "", false) == term::kShowNotFound)
      result.note = "screen file \"" + screen_file +
                    "\" not found: the door would end with \" ANSI FILE NOT FOUND!!!!!! \"";
    door::draw_menu_entries(*door);
  } catch (const platform::ProgramEnd&) {
    result.error = "the door ended while drawing the menu";
    return result;
  } catch (const platform::RunTimeError& e) {
    result.error = "run-time error " + std::to_string(e.number) + " while drawing the menu";
    return result;
  }
  result.screen = door->screen;
  result.ok = true;
  return result;
}

std::string screen_as_text(const platform::TextScreen& screen, bool colour) {
  std::string out;
  for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
    std::string line;
    int attr = -1;
    for (int column = 1; column <= platform::TextScreen::kColumns; ++column) {
      const platform::Cell& cell = screen.at(column, row);
      if (colour && cell.attr != attr) {
        line += platform::sgr_for_attribute(cell.attr, screen.ice_colours);
        attr = cell.attr;
      }
      platform::append_utf8(line, platform::cp437_to_unicode(cell.ch));
    }
    if (colour) {
      line += "\x1b[0m";
    } else {
      while (!line.empty() && line.back() == ' ') line.pop_back();
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace setup

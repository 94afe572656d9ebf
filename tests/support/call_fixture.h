#pragma once
// A door started on an RA tree the way the program entry leaves it, for tests
// of what happens during the call: the watch, the hot keys, program runs.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "bbs/settings.h"
#include "bbs/start_up.h"
#include "door.h"
#include "fakes/fake_runner.h"
#include "support/bbs_fixture.h"
#include "support/screen_text.h"
#include "tools/chat.h"
#include "tools/user_editor.h"

namespace call_test {

class CallTest : public bbs_test::BbsTest {
 protected:
  // Starts the door: a local call unless baud is given, as "Joe Caller" with
  // 60 minutes left.
  void start(uint16_t baud = 0) {
    tree.exitinfo().user_name("Joe Caller").time_limit(60).baud(baud);
    if (baud) tree.dorinfo_port(1);
    tree.config().status_colours(15, 1, 14, 4);
    write_tree();
    auto runner = std::make_unique<fakes::FakeRunner>();
    runner_ = runner.get();
    door().dev.runner = std::move(runner);
    bbs::door_layer_init(door());
    tools::install_chat_hot_key(door());
    tools::install_user_editor_hot_key(door());
    tree.attach(door());
    env["RA"] = tree.ra_dir();
    door().settings->env = [this](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    bbs::door_start_up(door());
    clear_console();
  }

  // Lets exactly n BIOS ticks pass on the virtual clock.
  void pass_ticks(uint32_t n) {
    uint32_t target = (td_->clock->ticks() + n) % platform::kTicksPerDay;
    while (td_->clock->ticks() != target) td_->clock->advance_ms(1);
  }
  uint64_t now_ms() const { return td_->clock->monotonic_ms(); }

  std::string log() const { return support::RaTree::read(tree.ra_dir() + "RA.LOG"); }
  // What the caller received (remote call) and the local screen (any call).
  std::string sent() const { return td_->link->sent; }
  // Characters of one screen row, columns first..last.
  std::string row_text(int row, int first = 1, int last = 80) const {
    return support::row_text(td_->door->screen, row, first, last);
  }
  uint8_t cell_attr(int column, int row) const { return td_->door->screen.at(column, row).attr; }
  // The status line's rows, 24 (upper) and 25 (lower).
  std::string status_text(int row, int first = 1, int last = 80) const {
    return support::status_text(td_->door->screen, row, first, last);
  }
  uint8_t status_attr(int column, int row) const {
    return td_->door->screen.status_at(column, row - 23).attr;
  }

  // The environment the door sees; RA is set at start.
  std::map<std::string, std::string> env;
  fakes::FakeRunner* runner_ = nullptr;
};

}  // namespace call_test

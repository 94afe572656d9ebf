#include "support/started_door.h"

#include "term/door_device.h"
#include "term/fossil.h"

namespace support {

std::unique_ptr<TestDoor> make_term_started_door(Terminal terminal) {
  return start_test_door(make_term_test_door(), terminal);
}

std::unique_ptr<TestDoor> start_test_door(std::unique_ptr<TestDoor> t, Terminal terminal) {
  Door& door = **t;
  door.call.ansi_mode = terminal == Terminal::ansi;
  door.call.avatar_mode = terminal == Terminal::avatar;
  door.record.set_baud(19200);
  // More time than any test waits, so that the call watch never ends a test.
  door.record.set_time_limit(600);
  term::fossil_set_port(door, 0);
  term::fossil_open(door);
  term::install_door_device(door);
  door.screen.attribute = 7;
  door.term.sent_attribute = 7;
  door.call.door_started = true;
  return t;
}

fakes::FakeSpeaker* install_speaker(TestDoor& door) {
  auto speaker = std::make_unique<fakes::FakeSpeaker>(*door.clock);
  fakes::FakeSpeaker* installed = speaker.get();
  door->dev.speaker = std::move(speaker);
  return installed;
}

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

}  // namespace support

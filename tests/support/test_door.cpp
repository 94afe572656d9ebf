#include "support/test_door.h"

namespace support {

std::unique_ptr<TestDoor> make_term_test_door(platform::LocalTime start) {
  return fake_devices_door(std::make_unique<Door>(), start);
}

std::unique_ptr<TestDoor> fake_devices_door(std::unique_ptr<Door> door, platform::LocalTime start) {
  auto t = std::make_unique<TestDoor>();
  t->door = std::move(door);
  auto clock = std::make_unique<fakes::FakeClock>(start);
  t->clock = clock.get();
  auto link = std::make_unique<fakes::FakeLink>(*t->clock);
  t->link = link.get();
  auto keyboard = std::make_unique<fakes::FakeKeyboard>(*t->clock);
  t->keyboard = keyboard.get();
  auto waiter = std::make_unique<fakes::FakeWaiter>(*t->clock);
  t->waiter = waiter.get();
  waiter->watch(link.get(), keyboard.get());
  Devices& d = t->door->dev;
  d.clock = std::move(clock);
  d.link = std::move(link);
  d.keyboard = std::move(keyboard);
  d.waiter = std::move(waiter);
  d.speaker = std::make_unique<platform::SilentSpeaker>();
  d.console_out = [console = &t->console](std::string_view text) { *console << text; };
  return t;
}

}  // namespace support

#pragma once
// A Door on fake devices, as every unit and scenario test starts it.
#include <memory>
#include <sstream>

#include "door.h"
#include "fakes/fake_devices.h"

namespace support {

struct TestDoor {
  std::unique_ptr<Door> door;
  fakes::FakeClock* clock = nullptr;
  fakes::FakeWaiter* waiter = nullptr;
  fakes::FakeLink* link = nullptr;
  fakes::FakeKeyboard* keyboard = nullptr;
  std::ostringstream console;  // console messages of a headless door

  Door& operator*() { return *door; }
  Door* operator->() { return door.get(); }
};

// A headless door: fake clock, waiter, link and keyboard, no view.
std::unique_ptr<TestDoor> make_test_door(platform::LocalTime start = {2026, 12, 22, 14, 30, 0, 0,
                                                                      2});

}  // namespace support

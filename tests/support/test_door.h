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

constexpr platform::LocalTime kTestStart = {2026, 12, 22, 14, 30, 0, 0, 2};

// A headless door: fake clock, waiter, link and keyboard, no view. The whole
// door, every layer's part made (tavisel_test_support).
std::unique_ptr<TestDoor> make_test_door(platform::LocalTime start = kTestStart);

// The same on the terminal's door alone: no upper part, no call behind the
// terminal (tavisel_term_test_support).
std::unique_ptr<TestDoor> make_term_test_door(platform::LocalTime start = kTestStart);

// Puts the fake devices into a door made elsewhere.
std::unique_ptr<TestDoor> fake_devices_door(std::unique_ptr<Door> door, platform::LocalTime start);

}  // namespace support

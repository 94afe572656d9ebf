#include "door/make_door.h"
#include "support/started_door.h"
#include "support/test_door.h"

namespace support {

std::unique_ptr<TestDoor> make_test_door(platform::LocalTime start) {
  return fake_devices_door(door::make_door(), start);
}

std::unique_ptr<TestDoor> make_started_door(Terminal terminal) {
  return start_test_door(make_test_door(), terminal);
}

}  // namespace support

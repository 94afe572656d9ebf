#pragma once
// A test door as start-up leaves it: the link open on port 0, the door text
// device installed, door_started set, colours at 7.
#include <string>

#include "fakes/fake_speaker.h"
#include "support/test_door.h"

namespace support {

enum class Terminal { plain, ansi, avatar };

// The whole door (tavisel_test_support).
std::unique_ptr<TestDoor> make_started_door(Terminal terminal = Terminal::ansi);
// The terminal's door alone (tavisel_term_test_support).
std::unique_ptr<TestDoor> make_term_started_door(Terminal terminal = Terminal::ansi);
// Starts a test door made elsewhere.
std::unique_ptr<TestDoor> start_test_door(std::unique_ptr<TestDoor> t, Terminal terminal);

// A fake speaker on the door's clock, put in the door's place for one; the
// door owns it.
fakes::FakeSpeaker* install_speaker(TestDoor& door);

// A string of the given byte values, for sequences with control bytes.
std::string bytes(std::initializer_list<int> values);

}  // namespace support

#pragma once
// The pop quiz the sysop springs on the caller: a random question from
// POPQUIZ.DAT, four answers and a countdown; a wrong answer or none hangs up.
#include <cstdint>
#include <optional>

struct Door;

namespace door {

// Steps of the countdown, one a millisecond: the number shown falls from 20
// once a second.
constexpr int kCountdownSteps = 20000;
constexpr int kStepsPerNumber = 1000;

// The countdown counts only the time the quiz itself waits: a sysop's hot
// key run meanwhile (a chat, the jump menu) is not charged to the caller.
struct QuizCountdown {
  int count = 1;         // steps counted, 1 to kCountdownSteps
  uint64_t started = 0;  // monotonic ms at step 1
  uint64_t nested = 0;   // door.keys.nested_ms at step 1
};

// Puts a question to the caller; returns after a right answer or when there
// is no question to put, else hangs up a remote call and ends the program.
void run_pop_quiz(Door& door);

// Step 1 of a countdown: now.
void start_countdown(Door& door, QuizCountdown& countdown);

// Waits for a key while the countdown runs, keys typed earlier thrown away;
// no key once the countdown has run out.
std::optional<uint8_t> countdown_key_wait(Door& door, QuizCountdown& countdown);

}  // namespace door

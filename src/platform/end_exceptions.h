#pragma once
// The exceptions that end the program, and the two ways to throw them.
#include <cstdint>

namespace platform {

// Thrown to end the program; only main catches it, runs the exit sequence and
// returns code.
struct ProgramEnd {
  int code;
};

// Thrown for an I/O failure that the DOS run time would have turned into a
// run-time error: 2 file not found, 100 read error, 101 write error, 103 file
// not open.
struct RunTimeError {
  int number;
  uint32_t address;
};

// The run-time error of a file that cannot be read.
constexpr int kRunTimeReadError = 100;

// Both throw; only main catches, runs the exit sequence once and returns the
// exit code.
[[noreturn]] inline void end_program(int code) { throw ProgramEnd{code}; }

[[noreturn]] inline void run_time_error(int number) {
  // No segment:offset here; the number itself serves as a fixed-width address.
  throw RunTimeError{number, static_cast<uint32_t>(number)};
}

}  // namespace platform

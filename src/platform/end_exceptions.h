#pragma once
// The exceptions that end the program.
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

}  // namespace platform

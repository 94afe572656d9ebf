#pragma once
// The ways out of the program. Both throw; only main catches, runs the exit
// sequence once and returns the exit code.
#include <cstdint>

#include "platform/end_exceptions.h"

struct Door;

namespace bbs {

[[noreturn]] void end_program(Door& door, int code);
[[noreturn]] void run_time_error(Door& door, int number);
// The run-time error of a file that cannot be read.
constexpr int kRunTimeReadError = 100;

}  // namespace bbs

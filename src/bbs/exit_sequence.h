#pragma once
// The tidy-up that every end of the program runs once: status line off,
// output drained, port released, language file closed, caller record written
// back, console given back, activity file removed, start directory restored.
#include <cstdint>
#include <string>

#include "platform/end_exceptions.h"

struct Door;

namespace bbs {

// Runs the exit sequence for an end with exit code `code`; error is the
// run-time error that ended the program, or null. Never throws. Returns the
// exit code to hand to RA: `code`, unless a step ended the program itself
// (a failed write-back ends with 0). A second call does nothing.
int door_exit_sequence(Door& door, int code, const platform::RunTimeError* error) noexcept;

// The system-log line for a run-time error: number in decimal, the address
// as segment:offset from its two 16-bit halves, in upper-case hexadecimal.
std::string run_time_error_line(int number, uint32_t address);

}  // namespace bbs

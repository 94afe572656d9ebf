#include "bbs/program_end.h"

#include "door.h"

namespace bbs {

void end_program(Door&, int code) { throw platform::ProgramEnd{code}; }

void run_time_error(Door&, int number) {
  // No segment:offset here; the number itself serves as a fixed-width address.
  throw platform::RunTimeError{number, static_cast<uint32_t>(number)};
}

}  // namespace bbs

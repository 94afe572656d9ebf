// One libFuzzer program per target; TAVISEL_FUZZ_TARGET names its function.
#include <cstddef>
#include <cstdint>

#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::TAVISEL_FUZZ_TARGET(data, size);
  return 0;
}

// Runs inputs through a target without libFuzzer, in any build:
//   tavisel_fuzz_replay TARGET FILE...
#include <cstdio>
#include <string>

#include "harness.h"
#include "targets.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tavisel_fuzz_replay TARGET FILE...\ntargets:");
    for (const fuzz::Target& t : fuzz::all_targets()) std::fprintf(stderr, " %s", t.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  for (const fuzz::Target& t : fuzz::all_targets()) {
    if (t.name != std::string(argv[1])) continue;
    for (int i = 2; i < argc; ++i) {
      std::fprintf(stderr, "%s\n", argv[i]);
      const std::string bytes = fuzz::read_file(argv[i]);
      t.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    return 0;
  }
  std::fprintf(stderr, "no target %s\n", argv[1]);
  return 2;
}

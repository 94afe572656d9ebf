#pragma once
// A speaker for tests: every tone, when it started and how long it sounded,
// on virtual time.
#include <cstdint>
#include <vector>

#include "fakes/fake_clock.h"
#include "platform/speaker.h"

namespace fakes {

class FakeSpeaker : public platform::Speaker {
 public:
  struct Tone {
    unsigned hz = 0;
    uint64_t start_ms = 0;
    uint64_t length_ms = 0;  // until silence(); still sounding while open
    bool operator==(const Tone&) const = default;
  };

  explicit FakeSpeaker(FakeClock& clock) : clock_(clock) {}
  void tone(unsigned hz) override;
  void silence() override;

  std::vector<Tone> tones;
  bool sounding = false;

 private:
  FakeClock& clock_;
};

}  // namespace fakes

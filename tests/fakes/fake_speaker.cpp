#include "fakes/fake_speaker.h"

namespace fakes {

void FakeSpeaker::tone(unsigned hz) {
  silence();
  tones.push_back({hz, clock_.monotonic_ms(), 0});
  sounding = true;
}

void FakeSpeaker::silence() {
  if (!sounding) return;
  tones.back().length_ms = clock_.monotonic_ms() - tones.back().start_ms;
  sounding = false;
}

}  // namespace fakes

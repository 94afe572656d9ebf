#pragma once

namespace platform {

// The PC speaker.
class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void tone(unsigned hz) = 0;
  virtual void silence() = 0;
};

// Makes no sound.
class SilentSpeaker : public Speaker {
 public:
  void tone(unsigned) override {}
  void silence() override {}
};

}  // namespace platform

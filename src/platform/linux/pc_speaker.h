#pragma once
// The PC speaker through the Linux input event interface: tones as EV_SND
// SND_TONE events on the speaker's event device (the pcspkr driver's).
#include <memory>
#include <string>

#include "platform/speaker.h"

namespace platform {

// The pcspkr driver's event device, found by its name under /sys/class/input;
// empty when the machine has none.
std::string find_pc_speaker_device();

// The speaker on an event device; null, with the reason in error, when the
// device cannot be opened for writing.
std::unique_ptr<Speaker> open_pc_speaker(const std::string& device, std::string& error);

}  // namespace platform

#include "platform/linux/pc_speaker.h"

#include <gtest/gtest.h>
#include <linux/input.h>

#include <fstream>
#include <vector>

#include "support/temp_dir.h"

namespace {
namespace FILE_LOCAL {

// The events a speaker wrote to a file standing in for its device.
std::vector<input_event> events_in(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<input_event> events;
  input_event e{};
  while (in.read(reinterpret_cast<char*>(&e), sizeof e)) events.push_back(e);
  return events;
}

TEST(PcSpeaker, TonesAreSoundEventsAndTheSpeakerEndsSilent) {
  support::TempDir dir;
  const std::string device = (dir.path() / "event").string();
  std::ofstream(device).close();
  std::string error;
  {
    auto speaker = platform::open_pc_speaker(device, error);
    ASSERT_TRUE(speaker) << error;
    speaker->tone(440);
    speaker->silence();
    speaker->tone(3866);
  }  // still sounding: closing silences it
  std::vector<input_event> events = events_in(device);
  ASSERT_EQ(events.size(), 4u);
  const int values[] = {440, 0, 3866, 0};
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].type, EV_SND);
    EXPECT_EQ(events[i].code, SND_TONE);
    EXPECT_EQ(events[i].value, values[i]);
  }
}

TEST(PcSpeaker, ADeviceThatCannotBeOpenedSaysWhy) {
  std::string error;
  EXPECT_FALSE(platform::open_pc_speaker("/nonexistent/event0", error));
  EXPECT_EQ(error, "cannot open /nonexistent/event0: No such file or directory");
}

}  // namespace FILE_LOCAL
}  // namespace

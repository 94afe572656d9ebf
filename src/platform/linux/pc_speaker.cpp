#include "platform/linux/pc_speaker.h"

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {
namespace FILE_LOCAL {

class EventSpeaker : public Speaker {
 public:
  explicit EventSpeaker(int fd) : fd_(fd) {}
  ~EventSpeaker() override {
    silence();
    ::close(fd_);
  }
  EventSpeaker(const EventSpeaker&) = delete;
  EventSpeaker& operator=(const EventSpeaker&) = delete;

  void tone(unsigned hz) override { send(static_cast<int>(hz)); }
  void silence() override { send(0); }

 private:
  // A device that refuses a write once (unplugged, gone) stays quiet after it.
  void send(int hz) {
    if (broken_) return;
    input_event e{};
    e.type = EV_SND;
    e.code = SND_TONE;
    e.value = hz;
    ssize_t n;
    do n = ::write(fd_, &e, sizeof e);
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof e)) broken_ = true;
  }

  int fd_;
  bool broken_ = false;
};

}  // namespace FILE_LOCAL
}  // namespace

std::string find_pc_speaker_device() {
  std::error_code ec;
  const std::filesystem::path by_path = "/dev/input/by-path/platform-pcspkr-event-spkr";
  if (std::filesystem::exists(by_path, ec)) return by_path.string();
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("event", 0) != 0) continue;
    std::ifstream in(entry.path() / "device" / "name");
    std::string device_name;
    std::getline(in, device_name);
    if (device_name == "PC Speaker" || device_name == "pcspkr") return "/dev/input/" + name;
  }
  return {};
}

std::unique_ptr<Speaker> open_pc_speaker(const std::string& device, std::string& error) {
  int fd = ::open(device.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = "cannot open " + device + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FILE_LOCAL::EventSpeaker>(fd);
}

}  // namespace platform

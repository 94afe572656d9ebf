#include "fakes/fake_devices.h"

#include <algorithm>
#include <stdexcept>

namespace fakes {

void FakeLink::arrive(std::string bytes, uint64_t at_ms) {
  script_.push_back({at_ms, std::move(bytes)});
  std::stable_sort(script_.begin(), script_.end(),
                   [](const Chunk& a, const Chunk& b) { return a.at_ms < b.at_ms; });
}

void FakeLink::take_due() {
  while (!script_.empty() && script_.front().at_ms <= clock_.monotonic_ms()) {
    ready_ += script_.front().bytes;
    script_.pop_front();
  }
}

uint64_t FakeLink::next_event_ms() const {
  uint64_t next = carrier_drop_ms_ > clock_.monotonic_ms() ? carrier_drop_ms_ : UINT64_MAX;
  if (!script_.empty()) next = std::min(next, script_.front().at_ms);
  return next;
}

bool FakeLink::carrier() { return !dtr_dropped_ && clock_.monotonic_ms() < carrier_drop_ms_; }

bool FakeLink::byte_waiting() {
  take_due();
  return !ready_.empty();
}

uint8_t FakeLink::receive() {
  take_due();
  if (ready_.empty()) return 0;
  uint8_t b = static_cast<uint8_t>(ready_.front());
  ready_.erase(0, 1);
  return b;
}

void FakeLink::send(uint8_t byte) {
  sent.push_back(static_cast<char>(byte));
  on_sent(1);
}
void FakeLink::send(std::string_view bytes) {
  sent.append(bytes);
  on_sent(bytes.size());
}

void FakeLink::on_sent(size_t bytes) {
  if (bytes_per_second_ == 0) return;
  const auto now = static_cast<double>(clock_.monotonic_ms());
  wire_free_ms_ = std::max(wire_free_ms_, now) +
                  static_cast<double>(bytes) * 1000.0 / static_cast<double>(bytes_per_second_);
}

size_t FakeLink::output_queued() {
  size_t queued = 0;
  const auto now = static_cast<double>(clock_.monotonic_ms());
  if (bytes_per_second_ != 0 && wire_free_ms_ > now && !queue_hidden)
    queued = static_cast<size_t>((wire_free_ms_ - now) * bytes_per_second_ / 1000.0 + 0.999);
  return std::max(queued, queue_floor);
}

void FakeLink::set_dtr(bool on) {
  dtr.push_back(on);
  if (!on) dtr_dropped_ = true;
}

void FakeKeyboard::type(std::string keys, uint64_t at_ms) {
  script_.push_back({at_ms, std::move(keys)});
  std::stable_sort(script_.begin(), script_.end(),
                   [](const Chunk& a, const Chunk& b) { return a.at_ms < b.at_ms; });
}

void FakeKeyboard::take_due() {
  while (!script_.empty() && script_.front().at_ms <= clock_.monotonic_ms()) {
    ready_ += script_.front().keys;
    script_.pop_front();
  }
}

uint64_t FakeKeyboard::next_event_ms() const {
  return script_.empty() ? UINT64_MAX : script_.front().at_ms;
}

bool FakeKeyboard::key_pressed() {
  take_due();
  return !ready_.empty();
}

uint8_t FakeKeyboard::read_key() {
  take_due();
  if (ready_.empty()) return 0;
  uint8_t k = static_cast<uint8_t>(ready_.front());
  ready_.erase(0, 1);
  return k;
}

void FakeWaiter::watch(platform::SerialLink* link, platform::LocalKeyboard* keyboard) {
  link_ = dynamic_cast<FakeLink*>(link);
  keyboard_ = dynamic_cast<FakeKeyboard*>(keyboard);
}

void FakeWaiter::wait(int timeout_ms) {
  ++waits;
  uint64_t now = clock_.monotonic_ms();
  uint64_t deadline = now + static_cast<uint64_t>(std::max(timeout_ms, 0));
  if (link_) deadline = std::min(deadline, std::max(now, link_->next_event_ms()));
  if (keyboard_) deadline = std::min(deadline, std::max(now, keyboard_->next_event_ms()));
  clock_.advance_ms(deadline - now);
  // A door that keeps waiting for no time at all would spin for ever.
  same_time_waits_ = deadline == now ? same_time_waits_ + 1 : 0;
  if (same_time_waits_ > 1000000) throw std::runtime_error("door waits without time passing");
  if (clock_.monotonic_ms() > limit_ms)
    throw std::runtime_error("door still waiting after the test's time limit");
  if (on_wait) on_wait();
}

}  // namespace fakes
